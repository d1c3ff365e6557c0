#include "Dialogs.h"
#include "StartOptions.h"
#include "StartUp.h"
#include "TForm1.h"
#include "platform/OpenFiles.h"

#include <QApplication>
#include <QFile>

#include <cstdlib>
#include <memory>

int main(int argc, char* argv[])
{
    allowManyOpenFiles();
    QFile console;
    // A Windows program has no console to open; nothing is printed there.
    static_cast<void>(console.open(stdout, QIODevice::WriteOnly));
    if (printTextRequest(argc, argv, console))
        return EXIT_SUCCESS;
    QApplication application(argc, argv);
    presentProgram(application);
    const StartCommand command = ParseStartCommand(QCoreApplication::arguments());
    QtDialogs startUpDialogs;
    if (answerTextRequest(command, startUpDialogs, console))
        return EXIT_SUCCESS;
    const std::unique_ptr<TForm1> form = openMainWindow(startUpDialogs);
    if (form == nullptr)
        return EXIT_FAILURE;
    form->applyStartCommand(command);
    return QApplication::exec();
}
