// What the program sets up before its window opens: its version, desktop file
// and icon, the refusal to start without the code page's converters, and the
// answers to --help and --version.

#include "data/ProgramVersion.h"
#include "window/Dialogs.h"
#include "window/StartOptions.h"
#include "window/StartUp.h"
#include "window/TForm1.h"

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Notes the message boxes instead of showing them.
class NotedDialogs final : public Dialogs {
public:
    // In the order shown. Tests compare the whole list, so a box too many fails just as a missing
    // one does.
    QStringList messages;

    void message(QWidget* parent, const QString& text) override
    {
        // A mismatch returns from this function at once, so the text is then not noted.
        QCOMPARE(parent, nullptr); // there is no window yet
        messages << text;
    }
    // qFatal ends the whole test program, so an unexpected box cannot go unnoticed; as it never
    // returns, the functions below need no return value either.
    bool confirm(QWidget*, const QString&) override { qFatal("no confirmation box at start-up"); }
    void errorReport(QWidget*, const QString&) override { qFatal("no error report at start-up"); }
    QString chooseFolder(QWidget*, const QString&, const QString&) override
    {
        qFatal("no folder browser at start-up");
    }
    QString chooseSaveFile(QWidget*, const QString&, const QString&) override
    {
        qFatal("no file box at start-up");
    }
};

} // namespace

// Slots ending in _data are not tests themselves: each fills the rows for the test named before
// the suffix, which then runs once per row.
class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void missingConvertersStopTheStart_data();
    void missingConvertersStopTheStart();
    void theProgramPresentsItself();
    void textRequestsAreAnswered_data();
    void textRequestsAreAnswered();
    void aTextIsPrintedBeforeTheApplication_data();
    void aTextIsPrintedBeforeTheApplication();
};

void TestStartUp::missingConvertersStopTheStart_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("converters present") << true << true << QStringList();
    QTest::newRow("converters missing")
        << false << false
        << QStringList{QStringLiteral("Эта сборка Qt не умеет переводить текст из кодировки "
                                      "Windows-1251 и обратно, а страницы форума записаны в ней. "
                                      "Программа не может работать и закрывается.")};
}

void TestStartUp::missingConvertersStopTheStart()
{
    QFETCH(bool, available);
    QFETCH(bool, opens);
    QFETCH(QStringList, messages);

    NotedDialogs dialogs;
    // Whether the converters exist is passed in, so the refusal can be tested with a Qt that has
    // them. The form belongs to this row and is destroyed at its end.
    const std::unique_ptr<TForm1> form = openMainWindow(dialogs, available);
    QCOMPARE(dialogs.messages, messages);
    QCOMPARE(form != nullptr, opens);
    // The global pointer must follow the returned form: set while it is open, and null again in
    // the second row although the first row had a window.
    QCOMPARE(Form1, form.get());
    // Hidden widgets count here too, so a refused start must leave none behind, and the window of
    // the row before must be gone.
    QCOMPARE(QApplication::topLevelWidgets().size(), opens ? 1 : 0);
    if (opens)
        QVERIFY(form->isVisible());
}

void TestStartUp::theProgramPresentsItself()
{
    presentProgram(*QCoreApplication::instance());

    QCOMPARE(QCoreApplication::applicationVersion(), QString::fromLatin1(programVersion));
    // Exactly three numbers parted by dots: 1.4.0 matches, 1.4 and 1.4.0-beta do not.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                 .match(QCoreApplication::applicationVersion())
                 .hasMatch(),
             programVersion);
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("ru.veltrani.pages"));

    // The icon is built into the program and drawn from its SVG, so the
    // window shows it without an installation.
    const QPixmap icon = QApplication::windowIcon().pixmap(QSize(48, 48));
    QVERIFY2(!icon.isNull(), "the window icon cannot be drawn: is Qt's SVG plugin installed?");
    const QImage image = icon.toImage();
    // A pixmap can exist and still be blank, so the middle pixel, (24, 24) in an image of 48 by
    // 48, must not be fully transparent.
    QVERIFY(image.pixelColor(image.width() / 2, image.height() / 2).alpha() > 0);
}

void TestStartUp::textRequestsAreAnswered_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("hasConsole");
    QTest::addColumn<QString>("text"); // empty where the window is asked for

    // The expected texts come from the program's own functions, so the rows check where a text
    // goes, not how it is worded.
    const QString help = StartHelpText();
    const QString version = StartVersionText();
    QTest::newRow("help printed") << QStringLiteral("--help") << true << help;
    QTest::newRow("help in a box") << QStringLiteral("--help") << false << help;
    QTest::newRow("version printed") << QStringLiteral("--version") << true << version;
    QTest::newRow("version in a box") << QStringLiteral("-v") << false << version;
    // An option that asks for no text must leave both the console and the boxes empty, whatever
    // hasConsole says.
    QTest::newRow("the window, with a console") << QStringLiteral("--rename") << true << QString();
    QTest::newRow("the window, without") << QStringLiteral("--rename") << false << QString();
}

void TestStartUp::textRequestsAreAnswered()
{
    QFETCH(QString, option);
    QFETCH(bool, hasConsole);
    QFETCH(QString, text);

    NotedDialogs dialogs;
    QBuffer console;
    QVERIFY(console.open(QIODevice::WriteOnly));
    const StartCommand command = ParseStartCommand({QStringLiteral("veltrani-pages"), option});
    // The answer must be true just where a text was asked for, whether it was printed or shown in
    // a box.
    QCOMPARE(answerTextRequest(command, dialogs, console, hasConsole), !text.isEmpty());
    // With a console, --help gives the text there and no box; without one, the console stays empty
    // and one box holds the text; --rename gives neither.
    const bool printed = hasConsole && !text.isEmpty();
    QCOMPARE(QString::fromUtf8(console.data()), printed ? text : QString());
    // The box shows the text without the white space around it, while the console must get it
    // unchanged.
    QCOMPARE(dialogs.messages,
             printed || text.isEmpty() ? QStringList() : QStringList{text.trimmed()});
}

void TestStartUp::aTextIsPrintedBeforeTheApplication_data()
{
    QTest::addColumn<QByteArray>("option");
    QTest::addColumn<bool>("hasConsole");
    QTest::addColumn<QString>("printed");

    QTest::newRow("help") << QByteArray("--help") << true << StartHelpText();
    QTest::newRow("version among Qt's own options")
        << QByteArray("--version") << true << StartVersionText();
    // The message box waits for the application.
    QTest::newRow("no console") << QByteArray("--help") << false << QString();
    // No text is asked for, so nothing is printed although there is a console.
    QTest::newRow("the window") << QByteArray("--move") << true << QString();
}

void TestStartUp::aTextIsPrintedBeforeTheApplication()
{
    QFETCH(QByteArray, option);
    QFETCH(bool, hasConsole);
    QFETCH(QString, printed);

    // This array is not passed to a QApplication, which would take its own options out, so
    // printTextRequest has to find the tested option behind "-platform offscreen" itself.
    const char* const argv[] = {"veltrani-pages", "-platform", "offscreen", option.constData()};
    QBuffer console;
    QVERIFY(console.open(QIODevice::WriteOnly));
    // The 4 is the number of strings in argv and must change with them.
    QCOMPARE(printTextRequest(4, argv, console, hasConsole), !printed.isEmpty());
    QCOMPARE(QString::fromUtf8(console.data()), printed);
}

// Creates the QApplication that the widgets, the icon and QCoreApplication::instance() above need.
QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
