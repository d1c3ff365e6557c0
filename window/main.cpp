#include "Dialogs.h"
#include "StartUp.h"
#include "TForm1.h"
#include "platform/OpenFiles.h"

#include <QApplication>

#include <cstdlib>
#include <memory>

int main(int argc, char* argv[])
{
    allowManyOpenFiles();
    QApplication application(argc, argv);
    presentProgram(application);
    QtDialogs startUpDialogs;
    const std::unique_ptr<TForm1> form = openMainWindow(startUpDialogs);
    if (form == nullptr)
        return EXIT_FAILURE;
    return QApplication::exec();
}
