#include "TestFolder.h"
#include "folders/FileListFill.h"
#include "folders/MissingFolder.h"
#include "platform/FileSearch.h"

#include <QTest>

#include <cerrno>

class TestFileListFill : public QObject {
    Q_OBJECT

private slots:
    void refusesWithoutItsInputs_data();
    void refusesWithoutItsInputs();
    void listsThePageFilesAndCountsThem();
    void listsNothingFromAFolderWithoutPages();
    void namesTheWorkingFilesOfInterruptedMoves();
    void listsNothingFromAFolderThatBreaksOff_data();
    void listsNothingFromAFolderThatBreaksOff();
    void refusesAFolderTextThatNamesNoFolder_data();
    void refusesAFolderTextThatNamesNoFolder();
};

void TestFileListFill::refusesWithoutItsInputs_data()
{
    QTest::addColumn<QString>("forum");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("refusal");
    const QString noForum = QStringLiteral("Для начала работы введите номер форума");
    const QString noFolder = QStringLiteral("Для начала работы укажите каталог с файлами");
    QTest::newRow("no forum number") << QString() << QStringLiteral("/tmp") << noForum;
    QTest::newRow("blank forum number")
        << QStringLiteral(" \t") << QStringLiteral("/tmp") << noForum;
    QTest::newRow("the forum number is checked first") << QString() << QString() << noForum;
    QTest::newRow("no folder") << QStringLiteral("9") << QString() << noFolder;
    QTest::newRow("blank folder") << QStringLiteral("9") << QStringLiteral("  ") << noFolder;
}

void TestFileListFill::refusesWithoutItsInputs()
{
    QFETCH(QString, forum);
    QFETCH(QString, folder);
    QFETCH(QString, refusal);
    QStringList log;
    const FileListFill fill =
        FillFileList(forum, folder, [&](const QString& line) { log << line; });
    QCOMPARE(fill.refusal, refusal);
    QVERIFY(fill.names.isEmpty());
    QVERIFY(log.isEmpty());
}

void TestFileListFill::listsThePageFilesAndCountsThem()
{
    const TestFolder folder;
    const QStringList pages{QStringLiteral("a.htm"),  QStringLiteral("b.html"),
                            QStringLiteral("C.HTM"),  QStringLiteral("x.y.htm"),
                            QStringLiteral("d.htmx"), QStringLiteral("index.htm")};
    for (const QString& name : pages)
        folder.write(name, "page");
    folder.write(QStringLiteral("e.ht"), "no");
    folder.write(QStringLiteral("g.htm.bak"), "no");
    folder.makeFolder(QStringLiteral("pics.html"));

    // The folder text is used as typed, a trailing separator included.
    const QString typed = folder.path() + QStringLiteral("/");
    QStringList log;
    const FileListFill fill =
        FillFileList(QStringLiteral("9"), typed, [&](const QString& line) { log << line; });
    QVERIFY(fill.refusal.isEmpty());
    QStringList names = fill.names;
    names.sort();
    QStringList expected = pages + QStringList{QStringLiteral("pics.html")};
    expected.sort();
    QCOMPARE(names, expected);
    QCOMPARE(log, QStringList{typed + QStringLiteral("/*.htm? - нашли 7")});
}

void TestFileListFill::listsNothingFromAFolderWithoutPages()
{
    const TestFolder folder;
    folder.write(QStringLiteral("notes.txt"), "no");
    for (const QString& typed : {folder.path(), folder.path(QStringLiteral("missing"))}) {
        QStringList log;
        const FileListFill fill =
            FillFileList(QStringLiteral("9"), typed, [&](const QString& line) { log << line; });
        QVERIFY(fill.refusal.isEmpty());
        QVERIFY(fill.names.isEmpty());
        QCOMPARE(log, QStringList{typed + QStringLiteral("/*.htm? - нашли 0")});
    }
}

// A killed move can leave a claimed page or a working copy under a hidden
// name; the user is told, since the program never deletes them itself.
void TestFileListFill::namesTheWorkingFilesOfInterruptedMoves()
{
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), "page");
    folder.write(QStringLiteral(".moving-b.htm-Zq81Lp"), "page");
    folder.write(QStringLiteral(".moving-777.htm-a0B1c2"), "part of a page");
    folder.write(QStringLiteral(".movingon.htm"), "someone's page"); // not the move's
    folder.write(QStringLiteral("x.moving-c.htm-Zq81Lp"), "someone's page");
    QStringList log;
    const FileListFill fill =
        FillFileList(QStringLiteral("9"), folder.path(), [&](const QString& line) { log << line; });
    const QStringList left{QStringLiteral(".moving-777.htm-a0B1c2"),
                           QStringLiteral(".moving-b.htm-Zq81Lp")};
    QCOMPARE(fill.interruptedMoves, left);
    QStringList pages = fill.names;
    pages.sort();
    QCOMPARE(pages, (QStringList{QStringLiteral(".movingon.htm"), QStringLiteral("a.htm")}));
    QCOMPARE(log, (QStringList{folder.path() + QStringLiteral("/*.htm? - нашли 2"),
                               folder.path() +
                                   QStringLiteral("/.moving-* - файлы прерванного "
                                                  "перемещения: ") +
                                   left.join(QStringLiteral(", "))}));
}

void TestFileListFill::listsNothingFromAFolderThatBreaksOff_data()
{
    QTest::addColumn<int>("entries"); // read before the folder fails
    QTest::newRow("at the first entry") << 0;
    QTest::newRow("part-way, after pages were read") << 4;
}

void TestFileListFill::listsNothingFromAFolderThatBreaksOff()
{
    QFETCH(int, entries);
    const TestFolder folder;
    for (const QString& name : {QStringLiteral("1.htm"), QStringLiteral("2.htm"),
                                QStringLiteral("3.htm"), QStringLiteral("4.htm")})
        folder.write(name, "page");
    const FolderReadFailureForTests failure(entries, EIO);
    QStringList log;
    const FileListFill fill =
        FillFileList(QStringLiteral("9"), folder.path(), [&](const QString& line) { log << line; });
    QVERIFY(fill.refusal.isEmpty());
    QCOMPARE(fill.names, QStringList());
    QCOMPARE(log, QStringList{folder.path() + QStringLiteral("/*.htm? - нашли 0")});
}

void TestFileListFill::refusesAFolderTextThatNamesNoFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("refused");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("blanks") << QStringLiteral("   ") << true;
    QTest::newRow("line breaks and control characters") << QStringLiteral("\r\n\t\x01 ") << true;
    QTest::newRow("a folder") << QStringLiteral("/tmp") << false;
    QTest::newRow("a folder among blanks") << QStringLiteral(" /tmp ") << false;
    QTest::newRow("a no-break space is a name") << QStringLiteral("\u00a0") << false;
}

// The index asks the same question before it starts, with the same answer.
void TestFileListFill::refusesAFolderTextThatNamesNoFolder()
{
    QFETCH(QString, folder);
    QFETCH(bool, refused);
    QCOMPARE(MissingFolderRefusal(folder),
             refused ? QStringLiteral("Для начала работы укажите каталог с файлами") : QString());
}

QTEST_APPLESS_MAIN(TestFileListFill)
#include "tst_filelistfill.moc"
