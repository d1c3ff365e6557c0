#include "FileCensus.h"
#include "FilingBatch.h"
#include "ScratchMount.h"
#include "TestFolder.h"
#include "posix/FileStatusOf.h"

#include <QDir>
#include <QTest>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace {

// What is mounted on a folder before the batch runs.
enum class Mount {
    None,
    SmallTmpfs,    // 64 KiB, so that it fills up
    ReadOnlyTmpfs, // another file system that cannot be written
    ReadOnlyView,  // the folder itself, on the source's file system, read-only
};

std::optional<ScratchMount> mountOn(const QString& folder, Mount mount)
{
    switch (mount) {
    case Mount::None:
        return std::nullopt;
    case Mount::SmallTmpfs:
        return ScratchMount::tmpfs(folder, "size=64k");
    case Mount::ReadOnlyTmpfs:
        return ScratchMount::tmpfs(folder, "size=64k", true);
    case Mount::ReadOnlyView:
        return ScratchMount::readOnlyView(folder);
    }
    return std::nullopt;
}

} // namespace

class TestDestinationFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void filesAcrossFileSystemsKeepingModesAndTimes();
    void keepsEveryPageWhenAFolderFails_data();
    void keepsEveryPageWhenAFolderFails();
};

void TestDestinationFaults::initTestCase()
{
    whyMountsAreRefused(); // before anything runs, so that mounts stay private
}

void TestDestinationFaults::filesAcrossFileSystemsKeepingModesAndTimes()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const FoldersOnTwoFileSystems folders;
    const TestFolder &source = folders.source, &destination = folders.destination;
    const QList<SavedPage> pages{
        savedPage(QStringLiteral("a.htm"), QStringLiteral("1001.htm")),
        savedPage(QStringLiteral("b.html"), QStringLiteral("1002.htm"), 3 << 20),
        savedPage(QStringLiteral("c.htm"), QStringLiteral("1003.htm")),
        savedPage(QStringLiteral("d.htm"), QStringLiteral("1004.htm")),
    };
    const mode_t modes[] = {0644, 0600, 0640, 0604};
    const QByteArray theirs("a file that was in the archive already");
    destination.write(QStringLiteral("1003.htm"), theirs);
    for (qsizetype at = 0; at < pages.size(); ++at) {
        source.write(pages[at].file, pages[at].bytes);
        const struct timespec times[2] = {{1100000000, 0}, {1200000000 + at, 123456789 - at}};
        QVERIFY(setModeAndTimes(source.path(pages[at].file), modes[at], times));
    }
    const FileCensus before = FileCensus()
                                  .add(QStringLiteral("src"), source.path())
                                  .add(QStringLiteral("dst"), destination.path());

    const BatchRun run = runBatch({QStringLiteral("a.htm"), QStringLiteral("b.html"),
                                   QStringLiteral("c.htm"), QStringLiteral("d.htm")},
                                  renameAndMove(source.path(), destination.path()));

    const QStringList filed{QStringLiteral("renaming ok"), QStringLiteral("moving ok")};
    QCOMPARE(run.log,
             pageLog(source.path(), pages[0], filed) + pageLog(source.path(), pages[1], filed) +
                 pageLog(source.path(), pages[2],
                         {QStringLiteral("moving FAILED: в архиве уже есть 1003.htm, другой файл"),
                          QStringLiteral("имя файла оставлено прежним")}) +
                 pageLog(source.path(), pages[3], filed));
    QCOMPARE(run.errorReport, QString());
    const FileCensus after = FileCensus()
                                 .add(QStringLiteral("src"), source.path())
                                 .add(QStringLiteral("dst"), destination.path());
    QCOMPARE(after.contents(), before.contents());
    QCOMPARE(after.names(),
             (QStringList{QStringLiteral("dst/1001.htm"), QStringLiteral("dst/1002.htm"),
                          QStringLiteral("dst/1003.htm"), QStringLiteral("dst/1004.htm"),
                          QStringLiteral("src/c.htm")}));
    verifyClaims(pages, run, source.path(), after);
    QCOMPARE(destination.contents(QStringLiteral("1003.htm")), theirs);
    for (const qsizetype at : {0, 1, 3}) {
        const struct stat moved = statusOf(destination.path(pages[at].digitalName));
        QCOMPARE(moved.st_mode & 07777, modes[at]);
        QCOMPARE(moved.st_mtim.tv_sec, 1200000000 + at);
        QCOMPARE(moved.st_mtim.tv_nsec, 123456789 - at);
    }
}

void TestDestinationFaults::keepsEveryPageWhenAFolderFails_data()
{
    QTest::addColumn<Mount>("sourceMount");
    QTest::addColumn<Mount>("destinationMount");
    QTest::addColumn<QList<int>>("sizes");
    // Each page's two lines of filing: its renaming and its moving, or for a
    // move refused before the rename, the refusal and the name kept.
    QTest::addColumn<QStringList>("renaming");
    QTest::addColumn<QStringList>("moving");

    const QString renamed = QStringLiteral("renaming ok");
    const QString notRenamed = QStringLiteral("renaming FAILED: диск только для чтения");
    const QString moved = QStringLiteral("moving ok");
    const QString notMoved = QStringLiteral("moving FAILED: диск только для чтения");
    const QString full = QStringLiteral("moving FAILED: диск заполнен");
    // Four pages of 20 KB cannot all go into 64 KiB; a small one still fits after.
    QTest::newRow("destination fills up")
        << Mount::None << Mount::SmallTmpfs << QList<int>{20000, 20000, 20000, 20000, 1000}
        << QStringList(5, renamed) << QStringList{moved, moved, moved, full, moved};
    // Known before the first page: none is renamed for a move that cannot happen.
    const QString unwritable = QStringLiteral("moving FAILED: в каталог архива нельзя писать");
    const QString nameKept = QStringLiteral("имя файла оставлено прежним");
    QTest::newRow("destination is a read-only file system")
        << Mount::None << Mount::ReadOnlyTmpfs << QList<int>{100, 20000, 100}
        << QStringList(3, unwritable) << QStringList(3, nameKept);
    QTest::newRow("destination is read-only on the source's file system")
        << Mount::None << Mount::ReadOnlyView << QList<int>{100, 20000, 100}
        << QStringList(3, unwritable) << QStringList(3, nameKept);
    // The copy in the destination succeeds, the source cannot be deleted: the
    // copy must go again.
    QTest::newRow("source is read-only")
        << Mount::ReadOnlyView << Mount::None << QList<int>{100, 20000, 100}
        << QStringList(3, notRenamed) << QStringList(3, notMoved);
}

void TestDestinationFaults::keepsEveryPageWhenAFolderFails()
{
    QFETCH(Mount, sourceMount);
    QFETCH(Mount, destinationMount);
    QFETCH(QList<int>, sizes);
    QFETCH(QStringList, renaming);
    QFETCH(QStringList, moving);
    SKIP_UNLESS_MOUNTS_WORK(); // every row mounts something

    const TestFolder source, destination;
    QList<SavedPage> pages;
    QStringList items;
    for (qsizetype at = 0; at < sizes.size(); ++at) {
        pages << savedPage(QStringLiteral("p%1.htm").arg(at + 1),
                           QStringLiteral("%1.htm").arg(1001 + at), sizes[at]);
        source.write(pages.last().file, pages.last().bytes);
        items << pages.last().file;
    }
    const std::optional<ScratchMount> sourceMounted = mountOn(source.path(), sourceMount);
    if (sourceMounted)
        SKIP_UNLESS_MOUNTED(*sourceMounted);
    const std::optional<ScratchMount> destinationMounted =
        mountOn(destination.path(), destinationMount);
    if (destinationMounted)
        SKIP_UNLESS_MOUNTED(*destinationMounted);
    const FileCensus before = FileCensus()
                                  .add(QStringLiteral("src"), source.path())
                                  .add(QStringLiteral("dst"), destination.path());
    QCOMPARE(before.count(), sizes.size());

    const BatchRun run = runBatch(items, renameAndMove(source.path(), destination.path()));

    QStringList expected;
    for (qsizetype at = 0; at < pages.size(); ++at)
        expected += pageLog(source.path(), pages[at], {renaming[at], moving[at]});
    QCOMPARE(run.log, expected);
    QCOMPARE(run.errorReport, QString());
    const FileCensus after = FileCensus()
                                 .add(QStringLiteral("src"), source.path())
                                 .add(QStringLiteral("dst"), destination.path());
    QCOMPARE(after.contents(), before.contents());
    verifyClaims(pages, run, source.path(), after);
}

QTEST_APPLESS_MAIN(TestDestinationFaults)
#include "tst_destinationfaults.moc"
