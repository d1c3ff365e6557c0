#include "Dialogs.h"
#include "QtTranslations.h"
#include "StartUp.h"
#include "TForm1.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    installQtTranslations(application);
    presentProgram();
    {
        QtDialogs dialogs;
        if (!convertersReadyOrReported(dialogs))
            return EXIT_FAILURE;
    }
    TForm1 form;
    form.show();
    return QApplication::exec();
}
