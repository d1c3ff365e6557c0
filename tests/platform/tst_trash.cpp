// Forgetting a trash entry once what it held has come out again: the note
// the trash keeps of it goes, and nothing else. The freedesktop trash's notes
// are forgotten on both systems (on Windows that is the Recycle Bin Wine
// provides); the Recycle Bin's "$I" notes only where Windows keeps them.

#include "LinksAndFifos.h"
#include "TestFolder.h"
#include "platform/Trash.h"

#include <QDirIterator>
#include <QTest>

namespace {

constexpr bool recycleBinNotes = PAGES_RECYCLE_BIN_NOTES;

// Every file and folder under root, by its path below root; folders end in "/".
QStringList entriesUnder(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries << path.mid(root.size() + 1) +
                       (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
    }
    entries.sort();
    return entries;
}

} // namespace

class TestTrash : public QObject {
    Q_OBJECT

private slots:
    void forgetsOnlyTheEntrysNote_data();
    void forgetsOnlyTheEntrysNote();
    void linkAtTheNoteStays();
};

void TestTrash::forgetsOnlyTheEntrysNote_data()
{
    QTest::addColumn<QStringList>("laidOut");   // files, and folders ending in "/"
    QTest::addColumn<QString>("entry");         // the path in the trash that came out
    QTest::addColumn<bool>("recycleBinLayout"); // a layout only Windows keeps
    QTest::addColumn<bool>("forgotten");        // what forgetTrashEntry says
    QTest::addColumn<QStringList>("left");      // what stays, where the layout is kept

    const QString note = QStringLiteral("Trash/info/2296.htm.trashinfo");
    const QString neighbour = QStringLiteral("Trash/info/2296.htm.2.trashinfo");
    QTest::newRow("a freedesktop note")
        << QStringList{note, neighbour} << QStringLiteral("Trash/files/2296.htm") << false << true
        << QStringList{QStringLiteral("Trash/"), QStringLiteral("Trash/info/"), neighbour};
    QTest::newRow("a freedesktop note of a folder")
        << QStringList{QStringLiteral("Trash/info/Тема - Форум_files.trashinfo"), neighbour}
        << QStringLiteral("Trash/files/Тема - Форум_files") << false << true
        << QStringList{QStringLiteral("Trash/"), QStringLiteral("Trash/info/"), neighbour};
    // Under a trash's files/, a "$R" name is the freedesktop trash's too.
    QTest::newRow("a freedesktop entry with a Recycle Bin name")
        << QStringList{QStringLiteral("Trash/info/$R1A2B3C.htm.trashinfo"),
                       QStringLiteral("Trash/files/$I1A2B3C.htm")}
        << QStringLiteral("Trash/files/$R1A2B3C.htm") << false << true
        << QStringList{QStringLiteral("Trash/"), QStringLiteral("Trash/files/"),
                       QStringLiteral("Trash/files/$I1A2B3C.htm"), QStringLiteral("Trash/info/")};
    QTest::newRow("no freedesktop note left")
        << QStringList{neighbour} << QStringLiteral("Trash/files/2296.htm") << false << true
        << QStringList{QStringLiteral("Trash/"), QStringLiteral("Trash/info/"), neighbour};
    QTest::newRow("a folder at the freedesktop note's name")
        << QStringList{note + u'/'} << QStringLiteral("Trash/files/2296.htm") << false << false
        << QStringList{QStringLiteral("Trash/"), QStringLiteral("Trash/info/"), note + u'/'};
    QTest::newRow("outside a trash's files")
        << QStringList{note} << QStringLiteral("Trash/other/2296.htm") << false << true
        << QStringList{QStringLiteral("Trash/"), QStringLiteral("Trash/info/"), note};
    // Only a "$R" name has its note at the "$I" name of the same ending.
    QTest::newRow("not a Recycle Bin name")
        << QStringList{QStringLiteral("Bin/$ICDEF.htm")} << QStringLiteral("Bin/ABCDEF.htm")
        << false << true << QStringList{QStringLiteral("Bin/"), QStringLiteral("Bin/$ICDEF.htm")};
    QTest::newRow("a Recycle Bin note")
        << QStringList{QStringLiteral("Bin/$I1A2B3C.htm"), QStringLiteral("Bin/$I9Z9Z9Z.htm")}
        << QStringLiteral("Bin/$R1A2B3C.htm") << true << true
        << QStringList{QStringLiteral("Bin/"), QStringLiteral("Bin/$I9Z9Z9Z.htm")};
    QTest::newRow("a Recycle Bin note of a folder")
        << QStringList{QStringLiteral("Bin/$I1A2B3C"), QStringLiteral("Bin/$R1A2B3C.htm")}
        << QStringLiteral("Bin/$R1A2B3C") << true << true
        << QStringList{QStringLiteral("Bin/"), QStringLiteral("Bin/$R1A2B3C.htm")};
    QTest::newRow("a folder at the Recycle Bin note's name")
        << QStringList{QStringLiteral("Bin/$I1A2B3C.htm/")} << QStringLiteral("Bin/$R1A2B3C.htm")
        << true << false
        << QStringList{QStringLiteral("Bin/"), QStringLiteral("Bin/$I1A2B3C.htm/")};
    QTest::newRow("a Recycle Bin name without its note")
        << QStringList{QStringLiteral("Bin/$I9Z9Z9Z.htm")} << QStringLiteral("Bin/$R1A2B3C.htm")
        << true << true << QStringList{QStringLiteral("Bin/"), QStringLiteral("Bin/$I9Z9Z9Z.htm")};
}

void TestTrash::forgetsOnlyTheEntrysNote()
{
    QFETCH(QStringList, laidOut);
    QFETCH(QString, entry);
    QFETCH(bool, recycleBinLayout);
    QFETCH(bool, forgotten);
    QFETCH(QStringList, left);

    const TestFolder folder;
    for (const QString& path : std::as_const(laidOut)) {
        const bool isFolder = path.endsWith(u'/');
        const QString at = folder.path(isFolder ? path.chopped(1) : path);
        if (!QDir().mkpath(QFileInfo(at).absolutePath()))
            throw TestSetupError(QStringLiteral("cannot make the folder of ") + at);
        if (isFolder)
            testfiles::makeFolder(at);
        else
            testfiles::writeFile(at, "[Trash Info]\n");
    }
    const QStringList before = entriesUnder(folder.path());
    // A layout the system does not keep is no trash of its: nothing goes.
    const bool kept = !recycleBinLayout || recycleBinNotes;
    QCOMPARE(forgetTrashEntry(folder.path(entry)), kept ? forgotten : true);
    QCOMPARE(entriesUnder(folder.path()), kept ? left : before);
}

void TestTrash::linkAtTheNoteStays()
{
    // A link at the note's name is not the trash's note, nor is what it
    // leads to.
    const TestFolder folder;
    folder.makeFolder(QStringLiteral("Trash"));
    folder.makeFolder(QStringLiteral("Trash/info"));
    folder.write(QStringLiteral("elsewhere.txt"), "another program's file");
    const QString note = folder.path(QStringLiteral("Trash/info/2296.htm.trashinfo"));
    if (const QString why = makeSymbolicLink(QStringLiteral("../../elsewhere.txt"), note);
        !why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(!forgetTrashEntry(folder.path(QStringLiteral("Trash/files/2296.htm"))));
    QVERIFY(QFileInfo(note).isSymLink());
    QCOMPARE(folder.contents(QStringLiteral("elsewhere.txt")),
             QByteArray("another program's file"));
}

QTEST_APPLESS_MAIN(TestTrash)
#include "tst_trash.moc"
