#include "StartUp.h"

#include "Dialogs.h"
#include "QtTranslations.h"
#include "StartOptions.h"
#include "TForm1.h"
#include "data/ProgramVersion.h"

#include <QApplication>
#include <QIODevice>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <optional>

namespace {

QString missingConvertersMessage()
{
    return QStringLiteral("Эта сборка Qt не умеет переводить текст из кодировки Windows-1251 и "
                          "обратно, а страницы форума записаны в ней. Программа не может "
                          "работать и закрывается.");
}

// The text --help or --version asks for; none when the window is asked for.
std::optional<QString> requestedText(const StartCommand& command)
{
    switch (command.request) {
    case StartCommand::Request::Help:
        return StartHelpText();
    case StartCommand::Request::Version:
        return StartVersionText();
    case StartCommand::Request::Window:
        break;
    }
    return std::nullopt;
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

bool printTextRequest(int argc, const char* const argv[], QIODevice& console, bool hasConsole)
{
    if (!hasConsole)
        return false;
    // Qt's own options (-platform and the like) are still among them: they
    // may show as problems, which a text request does not look at.
    QStringList arguments;
    for (int at = 0; at < argc; ++at)
        arguments << QString::fromLocal8Bit(argv[at]);
    const std::optional<QString> text = requestedText(ParseStartCommand(arguments));
    if (text)
        console.write(text->toUtf8());
    return text.has_value();
}

bool answerTextRequest(const StartCommand& command, Dialogs& dialogs, QIODevice& console,
                       bool hasConsole)
{
    const std::optional<QString> text = requestedText(command);
    if (!text)
        return false;
    if (hasConsole)
        console.write(text->toUtf8());
    else
        dialogs.message(nullptr, text->trimmed());
    return true;
}
