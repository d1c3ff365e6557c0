// The window started from a shortcut: the command line's values in its
// controls as if typed, the watch started as a click starts it, and the bad
// values named in one message box.

#include "WindowTestSupport.h"
#include "platform/StartFolder.h"
#include "window/StartOptions.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>

namespace {

// The window as the program starts it: the values set before it shows, the
// rest once the event loop runs.
void startWith(WindowUnderTest& window, QStringList arguments)
{
    arguments.prepend(QStringLiteral("veltrani-pages"));
    window.form().applyStartCommand(ParseStartCommand(arguments));
    window.form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.form()));
}

QCheckBox* box(const WindowUnderTest& window, const char* name)
{
    return window.find<QCheckBox>(name);
}

QString folderText(const WindowUnderTest& window, const char* name)
{
    return window.find<TDirectoryEdit>(name)->text();
}

} // namespace

class TestStartCommand : public QObject {
    Q_OBJECT

private slots:
    void theWindowTakesTheValuesAndWatches();
    void badValuesAreNamedInOneMessage_data();
    void badValuesAreNamedInOneMessage();
    void anArchiveGivenAsTheStartTextIsChosen();
};

void TestStartCommand::theWindowTakesTheValuesAndWatches()
{
    const TestFolder source;
    const TestFolder archive;
    WindowUnderTest window(WindowUnderTest::Show::No);
    startWith(window,
              {QStringLiteral("--forum"), QStringLiteral("14"), QStringLiteral("--source"),
               source.path(), QStringLiteral("--archive"), archive.path(),
               QStringLiteral("--rename"), QStringLiteral("--move"), QStringLiteral("--watch")});

    QTRY_VERIFY(box(window, "WatchCheckBox")->isChecked());
    QCOMPARE(window.find<QLineEdit>("forum_num")->text(), QStringLiteral("14"));
    QCOMPARE(folderText(window, "DirectoryEdit1"), QDir::toNativeSeparators(source.path()));
    QCOMPARE(folderText(window, "DirectoryEdit2"), QDir::toNativeSeparators(archive.path()));
    QVERIFY(box(window, "RenameCheckBox")->isChecked());
    QVERIFY(box(window, "CheckBox1")->isChecked());
    // The archive was named: nothing is asked before the watch starts.
    QCOMPARE(window.dialogs().shown.size(), size_t(0));
    QVERIFY2(window.log().startsWith(QStringLiteral("Слежение за папкой ") +
                                     QDir::toNativeSeparators(source.path())),
             qPrintable(window.log()));
}

void TestStartCommand::badValuesAreNamedInOneMessage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("named");

    QTest::newRow("a forum number that is not a number")
        << QStringList{QStringLiteral("--forum"), QStringLiteral("девять"),
                       QStringLiteral("--rename")}
        << QStringList{QStringLiteral("--forum «девять»")};
    QTest::newRow("a source folder that is not there")
        << QStringList{QStringLiteral("--source"), QStringLiteral("/нет/такой/папки"),
                       QStringLiteral("--rename")}
        << QStringList{QStringLiteral("--source «/нет/такой/папки»")};
    QTest::newRow("an unknown option")
        << QStringList{QStringLiteral("--renam"), QStringLiteral("--rename")}
        << QStringList{QStringLiteral("«--renam»")};
    QTest::newRow("a bad value and a watch asked for")
        << QStringList{QStringLiteral("--archive"), QStringLiteral("/нет/архива"),
                       QStringLiteral("--rename"), QStringLiteral("--watch")}
        << QStringList{QStringLiteral("--archive «/нет/архива»"), QStringLiteral("--watch")};
}

void TestStartCommand::badValuesAreNamedInOneMessage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, named);

    WindowUnderTest window(WindowUnderTest::Show::No);
    startWith(window, arguments);

    QTRY_COMPARE(window.dialogs().shown.size(), size_t(1));
    const ScriptedDialogs::Shown& shown = window.dialogs().shown.front();
    QCOMPARE(shown.kind, ScriptedDialogs::Kind::Message);
    for (const QString& name : named)
        QVERIFY2(shown.text.contains(name), qPrintable(shown.text));
    // The good values are applied all the same; the start values stay for the bad.
    QVERIFY(box(window, "RenameCheckBox")->isChecked());
    QCOMPARE(window.find<QLineEdit>("forum_num")->text(), QStringLiteral("9"));
    QCOMPARE(folderText(window, "DirectoryEdit1"), startFolderText());
    QCOMPARE(folderText(window, "DirectoryEdit2"), startFolderText());
    QVERIFY(!box(window, "WatchCheckBox")->isChecked());
    // Nothing more comes afterwards.
    QTest::qWait(50);
    QCOMPARE(window.dialogs().shown.size(), size_t(1));
}

// The box does not change when it is given its own start text, yet the
// line named it: moving starts without asking for the archive.
void TestStartCommand::anArchiveGivenAsTheStartTextIsChosen()
{
    const TestFolder source;
    WindowUnderTest window(WindowUnderTest::Show::No);
    QCOMPARE(folderText(window, "DirectoryEdit2"), startFolderText());
    startWith(window, {QStringLiteral("--source"), source.path(), QStringLiteral("--archive"),
                       startFolderText(), QStringLiteral("--move"), QStringLiteral("--watch")});

    QTRY_VERIFY(box(window, "WatchCheckBox")->isChecked());
    QCOMPARE(window.dialogs().shown.size(), size_t(0));
}

QTEST_MAIN(TestStartCommand)
#include "tst_startcommand.moc"
