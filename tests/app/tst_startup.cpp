// What the program sets up before its window opens: its version, desktop file
// and icon, and the refusal to start without the code page's converters.

#include "data/ProgramVersion.h"
#include "window/Dialogs.h"
#include "window/StartUp.h"
#include "window/TForm1.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Notes the message boxes instead of showing them.
class NotedDialogs final : public Dialogs {
public:
    QStringList messages;

    void message(QWidget* parent, const QString& text) override
    {
        QCOMPARE(parent, nullptr); // there is no window yet
        messages << text;
    }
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

class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void missingConvertersStopTheStart_data();
    void missingConvertersStopTheStart();
    void theProgramPresentsItself();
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
    const std::unique_ptr<TForm1> form = openMainWindow(dialogs, available);
    QCOMPARE(dialogs.messages, messages);
    QCOMPARE(form != nullptr, opens);
    QCOMPARE(Form1, form.get());
    QCOMPARE(QApplication::topLevelWidgets().size(), opens ? 1 : 0);
    if (opens)
        QVERIFY(form->isVisible());
}

void TestStartUp::theProgramPresentsItself()
{
    presentProgram(*QCoreApplication::instance());

    QCOMPARE(QCoreApplication::applicationVersion(), QString::fromLatin1(programVersion));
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
    QVERIFY(image.pixelColor(image.width() / 2, image.height() / 2).alpha() > 0);
}

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
