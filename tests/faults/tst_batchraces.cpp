#include "FileCensus.h"
#include "FilingBatch.h"
#include "ScratchMount.h"
#include "TestFolder.h"
#include "folders/FileListFill.h"
#include "platform/posix/UniqueFd.h"

#include <QDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

// What happens to the folders after the list was filled and before the batch.
enum class Change {
    ListedPageDeleted,
    ListedPageBecomesAFolder,
    ListedPageRewritten,
    UnlistedPageAppears,
    RenameTargetAppears,
    MoveTargetAppears,
    DestinationRemoved,
};

const QByteArray theirs("a file someone else put there");

// Another program that keeps creating the target while the moves run, holds
// each file it made a varying while, checks that it is still its own, whole
// and unchanged, and removes it again.
class Rival {
public:
    explicit Rival(const QString& target)
        : m_target(encodeFileName(target)), m_thread([this](std::stop_token stop) { run(stop); })
    {}
    Rival(const Rival&) = delete;
    Rival& operator=(const Rival&) = delete;

    // Stops it and hands back what went wrong with its files.
    QStringList stop()
    {
        m_thread.request_stop();
        if (m_thread.joinable())
            m_thread.join();
        return m_violations;
    }
    int made() const { return m_made; }

private:
    static void pause(int turns)
    {
        for (int turn = 0; turn < turns; ++turn)
            std::this_thread::yield();
    }

    void run(const std::stop_token& stop)
    {
        for (int round = 0; !stop.stop_requested(); ++round) {
            UniqueFd file(
                ::open(m_target.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            if (!file.isOpen())
                continue; // the mover's file stands there
            const QByteArray mine = theirs + ", round " + QByteArray::number(round);
            if (::write(file.get(), mine.constData(), size_t(mine.size())) != mine.size())
                m_violations << QStringLiteral("could not write its own file");
            ++m_made;
            pause(round % 64 * 8);
            struct stat atTarget {
            }, made{};
            QByteArray now(mine.size() + 1, '\0');
            const bool stillMine = ::stat(m_target.constData(), &atTarget) == 0 &&
                                   ::fstat(file.get(), &made) == 0 &&
                                   atTarget.st_ino == made.st_ino && atTarget.st_dev == made.st_dev;
            const ssize_t length = ::pread(file.get(), now.data(), size_t(now.size()), 0);
            if (!stillMine)
                m_violations << QStringLiteral("its file was replaced in round %1").arg(round);
            else if (length != mine.size() || now.left(mine.size()) != mine)
                m_violations << QStringLiteral("its file was changed in round %1").arg(round);
            // Nothing can replace its file meanwhile, so removing it by name is safe.
            if (stillMine)
                ::unlink(m_target.constData());
            pause(round % 7 * 16);
        }
    }

    QByteArray m_target;
    QStringList m_violations;
    std::atomic<int> m_made = 0;
    std::jthread m_thread; // last, so that it starts when the rest is ready
};

} // namespace

class TestBatchRaces : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void theFolderChangesBetweenTheFillAndTheBatch_data();
    void theFolderChangesBetweenTheFillAndTheBatch();
    void aTargetMadeAtTheLastMomentIsNeverReplaced_data();
    void aTargetMadeAtTheLastMomentIsNeverReplaced();
};

void TestBatchRaces::initTestCase()
{
    whyMountsAreRefused(); // before any thread starts, so that mounts stay private
}

void TestBatchRaces::theFolderChangesBetweenTheFillAndTheBatch_data()
{
    QTest::addColumn<Change>("change");
    // What becomes of a.htm, b.htm and c.htm, and of d.htm when it appears:
    // "filed", "cannot open" (the batch ends there), "renaming refused",
    // "moving refused" (another file stands at the target), "not listed",
    // "batch refused" (no page is touched).
    QTest::addColumn<QStringList>("fates");

    const QString filed = QStringLiteral("filed");
    QTest::newRow("a listed page is deleted")
        << Change::ListedPageDeleted << QStringList{filed, QStringLiteral("cannot open"), filed};
    QTest::newRow("a listed page becomes a folder")
        << Change::ListedPageBecomesAFolder
        << QStringList{filed, QStringLiteral("cannot open"), filed};
    QTest::newRow("a listed page is rewritten with another page")
        << Change::ListedPageRewritten << QStringList{filed, filed, filed};
    QTest::newRow("a page appears that was not listed")
        << Change::UnlistedPageAppears
        << QStringList{filed, filed, filed, QStringLiteral("not listed")};
    QTest::newRow("the rename target appears in the source")
        << Change::RenameTargetAppears
        << QStringList{filed, QStringLiteral("renaming refused"), filed};
    QTest::newRow("the move target appears in the destination")
        << Change::MoveTargetAppears << QStringList{filed, QStringLiteral("moving refused"), filed};
    QTest::newRow("the destination folder is removed")
        << Change::DestinationRemoved << QStringList(3, QStringLiteral("batch refused"));
}

void TestBatchRaces::theFolderChangesBetweenTheFillAndTheBatch()
{
    QFETCH(Change, change);
    QFETCH(QStringList, fates);

    const TestFolder source, destination;
    QList<SavedPage> pages{savedPage(QStringLiteral("a.htm"), QStringLiteral("1001.htm")),
                           savedPage(QStringLiteral("b.htm"), QStringLiteral("1002.htm")),
                           savedPage(QStringLiteral("c.htm"), QStringLiteral("1003.htm"))};
    for (const SavedPage& page : pages)
        source.write(page.file, page.bytes);
    QStringList fillLog;
    const FileListFill fill = FillFileList(QStringLiteral("9"), source.path(),
                                           [&fillLog](const QString& line) { fillLog << line; });
    QCOMPARE(fill.names.size(), 3);
    QCOMPARE(fillLog, QStringList{source.path() + QStringLiteral("/*.htm? - нашли 3")});

    const QString b = QStringLiteral("b.htm");
    switch (change) {
    case Change::ListedPageDeleted:
        QVERIFY(QFile::remove(source.path(b)));
        break;
    case Change::ListedPageBecomesAFolder:
        QVERIFY(QFile::remove(source.path(b)));
        source.makeFolder(b);
        source.write(QStringLiteral("b.htm/x.gif"), theirs);
        break;
    case Change::ListedPageRewritten:
        pages[1] = savedPage(b, QStringLiteral("2002.htm"));
        source.write(b, pages[1].bytes);
        break;
    case Change::UnlistedPageAppears:
        pages << savedPage(QStringLiteral("d.htm"), QStringLiteral("1004.htm"));
        source.write(pages[3].file, pages[3].bytes);
        break;
    case Change::RenameTargetAppears:
        source.write(QStringLiteral("1002.htm"), theirs);
        break;
    case Change::MoveTargetAppears:
        destination.write(QStringLiteral("1002.htm"), theirs);
        break;
    case Change::DestinationRemoved:
        QVERIFY(QDir(destination.path()).removeRecursively());
        break;
    }
    const FileCensus before = FileCensus()
                                  .add(QStringLiteral("src"), source.path())
                                  .add(QStringLiteral("dst"), destination.path());

    const BatchRun run = runBatch(fill.names, renameAndMove(source.path(), destination.path()));

    // The batch goes in the order of the list, which is the folder's own.
    QStringList expected;
    QString expectedError;
    const bool refused = fates.contains(QStringLiteral("batch refused"));
    for (const QString& name : fill.names) {
        const qsizetype at = name.at(0).unicode() - u'a';
        const QString& fate = fates[at];
        if (refused)
            break;
        if (fate == QStringLiteral("cannot open")) {
            expected << QStringLiteral("---------------------------") << source.path(name);
            expectedError = QStringLiteral("Cannot open file ") + source.path(name);
            break;
        }
        const QString taken = pages[at].digitalName + QStringLiteral(", другой файл");
        const QString renaming =
            fate == QStringLiteral("renaming refused")
                ? QStringLiteral("renaming FAILED: в каталоге уже есть ") + taken
                : QStringLiteral("renaming ok");
        // A move refused is known before the rename, which then does not happen.
        if (fate == QStringLiteral("moving refused")) {
            expected += pageLog(source.path(), pages[at],
                                {QStringLiteral("moving FAILED: в архиве уже есть ") + taken,
                                 QStringLiteral("имя файла оставлено прежним")});
            continue;
        }
        expected += pageLog(source.path(), pages[at], {renaming, QStringLiteral("moving ok")});
    }
    QCOMPARE(run.log, expected);
    QCOMPARE(run.errorReport, expectedError);
    QCOMPARE(run.refusal, refused ? QStringLiteral("Каталога «") + destination.path() +
                                        QStringLiteral("» нет. Создать его?")
                                  : QString());

    const FileCensus after = FileCensus()
                                 .add(QStringLiteral("src"), source.path())
                                 .add(QStringLiteral("dst"), destination.path());
    QCOMPARE(after.contents(), before.contents());
    QList<SavedPage> present;
    for (const SavedPage& page : pages) {
        if (!before.placesOf(page.bytes).isEmpty())
            present << page;
    }
    verifyClaims(present, run, source.path(), after);
    if (change == Change::RenameTargetAppears || change == Change::MoveTargetAppears)
        QCOMPARE(after.placesOf(theirs).size(), 1);
}

void TestBatchRaces::aTargetMadeAtTheLastMomentIsNeverReplaced_data()
{
    QTest::addColumn<bool>("acrossFileSystems");
    QTest::newRow("within one file system") << false;
    QTest::newRow("across file systems") << true;
}

void TestBatchRaces::aTargetMadeAtTheLastMomentIsNeverReplaced()
{
    QFETCH(bool, acrossFileSystems);
    if (acrossFileSystems)
        SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const TestFolder source;
    std::optional<TestFolder> plainFolder;
    std::optional<OtherFileSystemFolder> otherFolder;
    const TestFolder& destination =
        acrossFileSystems ? otherFolder.emplace().folder() : plainFolder.emplace();
    const SavedPage page = savedPage(QStringLiteral("p.htm"), QStringLiteral("777.htm"), 8000);
    const QString target = destination.path(page.digitalName);
    PageFilingChoice choice = renameAndMove(source.path(), destination.path());
    choice.renameToDigitalName = false;
    const PageFiling filing = PlanPageFiling(choice);

    Rival rival(target);
    int moved = 0;
    int refused = 0;
    // Until the race has gone both ways often enough, within a bound.
    for (int round = 0; round < 5000 && (moved < 25 || refused < 25); ++round) {
        source.write(page.file, page.bytes);
        QStringList log;
        const PageAnalysis analysis =
            AnalysePage(filing, page.file, [&log](const QString& line) { log << line; });
        QCOMPARE(log.size(), 4);
        QCOMPARE(analysis.moved, log.last() == QStringLiteral("moving ok"));
        if (analysis.moved) {
            ++moved;
            QVERIFY(!source.exists(page.file));
            QCOMPARE(TestFolder::read(target), page.bytes);
            QVERIFY(QFile::remove(target)); // the next round's target
        } else {
            ++refused;
            // The rival may have taken its file away again before it was compared.
            const QString refusal = QStringLiteral("moving FAILED: в архиве уже есть 777.htm");
            QVERIFY2(log.last() == refusal ||
                         log.last() == refusal + QStringLiteral(", другой файл"),
                     qPrintable(log.last()));
            QCOMPARE(source.contents(page.file), page.bytes);
            QVERIFY(TestFolder::read(target) != page.bytes);
        }
        const QStringList left =
            QDir(destination.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QVERIFY2(left.isEmpty() || left == QStringList{page.digitalName},
                 qPrintable(left.join(QStringLiteral(", "))));
    }
    const QStringList violations = rival.stop();
    qInfo("%d moves went through, %d were refused; the rival made the target %d times", moved,
          refused, rival.made());
    QCOMPARE(violations, QStringList());
    QVERIFY2(moved > 0 && refused > 0, "the race never went both ways");
}

QTEST_APPLESS_MAIN(TestBatchRaces)
#include "tst_batchraces.moc"
