#include "TForm1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The task bar names the program by its desktop file, which carries the title.
    QGuiApplication::setDesktopFileName(QStringLiteral("veltrani-pages"));
    TForm1 form;
    form.show();
    return QApplication::exec();
}
