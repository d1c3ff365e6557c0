#include "StartUp.h"

#include "Dialogs.h"
#include "QtTranslations.h"
#include "TForm1.h"
#include "data/ProgramVersion.h"

#include <QApplication>
#include <QIcon>
#include <QString>

namespace {

QString missingConvertersMessage()
{
    return QStringLiteral("Эта сборка Qt не умеет переводить текст из кодировки Windows-1251 и "
                          "обратно, а страницы форума записаны в ней. Программа не может "
                          "работать и закрывается.");
}

} // namespace

void presentProgram(QCoreApplication& application)
{
    installQtTranslations(application);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(programVersion));
    // The task bar names the program by its desktop file, which carries the title.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopFileName));
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(windowIconResource)));
}

std::unique_ptr<TForm1> openMainWindow(Dialogs& dialogs, bool convertersAvailable)
{
    if (!convertersAvailable) {
        dialogs.message(nullptr, missingConvertersMessage());
        return nullptr;
    }
    auto form = std::make_unique<TForm1>();
    form->show();
    return form;
}
