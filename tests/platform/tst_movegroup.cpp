#include "SecondVolume.h"
#include "TestFolder.h"
#include "platform/ErrorText.h"
#include "platform/FileMove.h"
#include "platform/MoveSteps.h"
#include "platform/PageFile.h"
#include "platform/PlatformError.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <map>
#include <optional>

// Several pages moved onto another volume as one group, the same rows on
// every system.

namespace {

const std::error_code injected = std::make_error_code(std::errc::io_error);

QString messageOf(const std::error_code& error)
{
    return errorText(error);
}

// A file's bytes, read as the program reads a page: beside a move that holds
// it open, which on Windows shuts out a reader that lets no one delete it.
// Nothing for a file the move keeps to itself, such as a copy being written.
std::optional<QByteArray> readShared(const QString& path)
{
    try {
        PageFile file(path);
        QByteArray bytes;
        char block[4096];
        while (const qsizetype count = file.read(block, qsizetype(sizeof block)))
            bytes.append(block, count);
        return bytes;
    } catch (const PlatformError&) {
        return std::nullopt;
    }
}

// Pages a.htm, b.htm, ... in a source folder, each bound for a folder on
// another volume under its digital name 1.htm, 2.htm, ...; the folders
// named by the row, so that some pages may share one.
class GroupScene {
public:
    GroupScene(const QString& volume, const QStringList& folders) : m_destination(volume)
    {
        for (const QString& folder : folders) {
            if (!m_destination.exists(folder))
                m_destination.makeFolder(folder);
            const int number = int(m_pages.size()) + 1;
            Page page;
            page.from = m_source.path(QString(QChar(u'a' + number - 1)) + QStringLiteral(".htm"));
            page.to = composePath(m_destination.path(folder),
                                  QString::number(number) + QStringLiteral(".htm"));
            page.bytes = "<html><body>page " + QByteArray::number(number) + "</body></html>";
            testfiles::writeFile(page.from, page.bytes);
            // Saved an hour ago: where no lease shows a writer, a page
            // written moments ago stays.
            QFile file(page.from);
            if (!file.open(QIODevice::ReadWrite) ||
                !file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                  QFileDevice::FileModificationTime))
                throw TestSetupError(QStringLiteral("cannot date the page: ") + file.errorString());
            m_pages.push_back(page);
        }
    }

    // Commits the group of every page, with fault() asked before every step
    // but the new names, each of which is appended to steps.
    std::vector<std::error_code> commit(const std::function<std::error_code(MoveStep)>& fault,
                                        QList<MoveStep>& steps) const
    {
        const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
            if (step == MoveStep::NewName)
                return std::error_code();
            steps.append(step);
            return fault(step);
        });
        MoveGroup group;
        for (const Page& page : m_pages)
            group.add(page.from, page.to);
        return group.commit();
    }

    // Where each page stands whole now, as "src" (its own name), "dst" (its
    // new name), "src-hidden" or "dst-hidden" (a .moving-* name in either
    // folder); several where it stands twice, none where it is lost.
    QStringList whereEachStands() const
    {
        std::map<QByteArray, QStringList> places;
        for (const QString& root : {m_source.path(), m_destination.path()}) {
            QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System,
                               QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                QString place =
                    root == m_source.path() ? QStringLiteral("src") : QStringLiteral("dst");
                if (files.fileName().startsWith(QLatin1String(".moving-")))
                    place += QStringLiteral("-hidden");
                if (const std::optional<QByteArray> bytes = readShared(path))
                    places[*bytes] << place;
            }
        }
        QStringList where;
        for (const Page& page : m_pages) {
            QStringList at = places[page.bytes];
            at.sort();
            where << at.join(QLatin1Char('+'));
        }
        return where;
    }

    QString failure(int page, MoveStep step, const std::error_code& error) const
    {
        return QStringLiteral("Moving %1 to %2 failed: cannot %3: %4")
            .arg(m_pages[size_t(page)].from, m_pages[size_t(page)].to,
                 QLatin1String(describe(step)), messageOf(error));
    }

    // The start of a warning about what an undo left behind.
    QRegularExpression leftOver(int page) const
    {
        return QRegularExpression(QLatin1Char('^') +
                                  QRegularExpression::escape(QStringLiteral("Moving %1 to %2: ")
                                                                 .arg(m_pages[size_t(page)].from,
                                                                      m_pages[size_t(page)].to)));
    }

private:
    struct Page {
        QString from;
        QString to;
        QByteArray bytes;
    };
    const TestFolder m_source;
    const TestFolder m_destination;
    std::vector<Page> m_pages;
};

// The fault for the n-th run of one step, counting from 1.
std::function<std::error_code(MoveStep)> failingAt(MoveStep step, int occurrence)
{
    return [step, occurrence, seen = 0](MoveStep at) mutable {
        return at == step && ++seen == occurrence ? injected : std::error_code();
    };
}

} // namespace

Q_DECLARE_METATYPE(MoveStep)

class TestMoveGroup : public QObject {
    Q_OBJECT

private slots:
    void syncsOnceBeforeAnyClaim_data();
    void syncsOnceBeforeAnyClaim();
    void oneFailingMoveLeavesTheOthersMoved_data();
    void oneFailingMoveLeavesTheOthersMoved();
    void aFailedFolderSyncUndoesOnlyItsOwnMoves_data();
    void aFailedFolderSyncUndoesOnlyItsOwnMoves();
    void everyPageIsWholeSomewhereAtEveryStep();
    void isFullByTheLengthsItIsGiven();
};

// A group holds about mostBytes: by the length a caller gives, which it has
// just read, and otherwise by the file's own.
void TestMoveGroup::isFullByTheLengthsItIsGiven()
{
    const TestFolder folder;
    folder.write(QStringLiteral("small.htm"), QByteArray("x"));
    folder.write(QStringLiteral("large.htm"), QByteArray(MoveGroup::mostBytes / 2, 'x'));
    const QString small = folder.path(QStringLiteral("small.htm"));
    const QString large = folder.path(QStringLiteral("large.htm"));
    const auto to = [&folder](int number) {
        return folder.path(QStringLiteral("moved/%1.htm").arg(number));
    };
    MoveGroup given;
    given.add(small, to(1), MoveGroup::mostBytes / 2);
    QVERIFY(!given.isFull());
    given.add(small, to(2), MoveGroup::mostBytes / 2);
    QVERIFY(given.isFull());
    MoveGroup lookedUp;
    lookedUp.add(large, to(1));
    QVERIFY(!lookedUp.isFull());
    lookedUp.add(large, to(2));
    QVERIFY(lookedUp.isFull());
    MoveGroup smallOnes;
    smallOnes.add(small, to(1), 1);
    smallOnes.add(small, to(2), 1);
    QVERIFY(!smallOnes.isFull());
}

void TestMoveGroup::syncsOnceBeforeAnyClaim_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<int>("folderSyncs");
    QTest::newRow("one page") << QStringList{QStringLiteral("in")} << 1;
    QTest::newRow("three pages into one folder")
        << QStringList{QStringLiteral("in"), QStringLiteral("in"), QStringLiteral("in")} << 1;
    QTest::newRow("three pages into two folders")
        << QStringList{QStringLiteral("in"), QStringLiteral("other"), QStringLiteral("in")} << 2;
}

// Every copy is written before any is synced, so that one commit of the
// target's journal serves them all, whatever folders they go to; every
// folder is synced once, and before the first source is claimed.
void TestMoveGroup::syncsOnceBeforeAnyClaim()
{
    QFETCH(QStringList, folders);
    QFETCH(int, folderSyncs);
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const GroupScene scene(volume, folders);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QList<MoveStep> steps;
    const std::vector<std::error_code> outcomes =
        scene.commit([](MoveStep) { return std::error_code(); }, steps);
    QCOMPARE(outcomes, std::vector<std::error_code>(size_t(folders.size())));
    QCOMPARE(scene.whereEachStands(), QStringList(folders.size(), QStringLiteral("dst")));

    using enum MoveStep;
    const qsizetype pages = folders.size();
    // Once a folder is found on the other file system, its other pages go
    // straight to their copies.
    QCOMPARE(steps.count(Rename), folderSyncs);
    QCOMPARE(steps.count(SyncCopy), pages);
    QCOMPARE(steps.count(SyncCopies), 1);
    QCOMPARE(steps.count(SyncTarget), folderSyncs);
    QCOMPARE(steps.count(DeleteClaim), pages);
    const qsizetype firstClaim = steps.indexOf(ClaimSource);
    QVERIFY(steps.lastIndexOf(WriteCopy) < steps.indexOf(SyncCopy));
    QVERIFY(steps.lastIndexOf(SyncCopy) < steps.indexOf(SyncCopies));
    QVERIFY(steps.lastIndexOf(SyncCopies) < steps.indexOf(Publish));
    QVERIFY(steps.lastIndexOf(Publish) < steps.indexOf(SyncTarget));
    QVERIFY(steps.lastIndexOf(SyncTarget) < firstClaim);
}

void TestMoveGroup::oneFailingMoveLeavesTheOthersMoved_data()
{
    QTest::addColumn<MoveStep>("step");
    using enum MoveStep;
    for (const MoveStep step :
         {OpenSource, CheckSourceFolder, CreateCopy, WriteCopy, KeepModeAndTimes, SyncCopy,
          CheckCopy, CloseCopy, CheckSourceUnchanged, Publish, ClaimSource, CheckClaim,
          DeleteClaim})
        QTest::newRow(describe(step)) << step;
}

// The second of three pages fails at one step: it stays whole under its own
// name with nothing left of it at the target, and the others move.
void TestMoveGroup::oneFailingMoveLeavesTheOthersMoved()
{
    QFETCH(MoveStep, step);
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const QString in = QStringLiteral("in");
    const GroupScene scene(volume, {in, in, in});
    QTest::ignoreMessage(QtWarningMsg, qUtf8Printable(scene.failure(1, step, injected)));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QList<MoveStep> steps;
    QCOMPARE(scene.commit(failingAt(step, 2), steps),
             (std::vector<std::error_code>{{}, injected, {}}));
    QCOMPARE(scene.whereEachStands(),
             (QStringList{QStringLiteral("dst"), QStringLiteral("src"), QStringLiteral("dst")}));
}

void TestMoveGroup::aFailedFolderSyncUndoesOnlyItsOwnMoves_data()
{
    QTest::addColumn<MoveStep>("step");
    QTest::addColumn<QStringList>("where");
    const QString src = QStringLiteral("src");
    const QString dst = QStringLiteral("dst");
    QTest::newRow("the copies' sync, one for the file system")
        << MoveStep::SyncCopies << QStringList{src, src, src};
    QTest::newRow("the folder's sync") << MoveStep::SyncTarget << QStringList{src, dst, src};
}

// A shared sync that fails leaves no copy it was to make durable sure to
// last: every page it served stays at its source, and a page another sync
// served moves.
void TestMoveGroup::aFailedFolderSyncUndoesOnlyItsOwnMoves()
{
    QFETCH(MoveStep, step);
    QFETCH(QStringList, where);
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const QString in = QStringLiteral("in");
    const GroupScene scene(volume, {in, QStringLiteral("other"), in});
    std::vector<std::error_code> outcomes;
    for (qsizetype page = 0; page < where.size(); ++page) {
        const bool stays = where[page] == u"src";
        if (stays)
            QTest::ignoreMessage(QtWarningMsg,
                                 qUtf8Printable(scene.failure(int(page), step, injected)));
        outcomes.push_back(stays ? injected : std::error_code());
    }
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QList<MoveStep> steps;
    QCOMPARE(scene.commit(failingAt(step, 1), steps), outcomes);
    QCOMPARE(scene.whereEachStands(), where);
}

// A kill at any step leaves the disk as it stands when the step begins:
// there, every page stands whole in at least one place, and no page has
// gone from its source folder before every copy of the group and its folder
// were synced.
void TestMoveGroup::everyPageIsWholeSomewhereAtEveryStep()
{
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const QString in = QStringLiteral("in");
    const GroupScene scene(volume, {in, in, in});
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QList<MoveStep> steps;
    QStringList faults;
    const std::vector<std::error_code> outcomes = scene.commit(
        [&](MoveStep at) {
            const QStringList where = scene.whereEachStands();
            const QString state =
                QLatin1String(describe(at)) + QStringLiteral(": ") + where.join(QLatin1Char(' '));
            if (where.contains(QString()))
                faults << QStringLiteral("lost at ") + state;
            const bool allSynced = steps.count(MoveStep::SyncCopy) == 3 &&
                                   steps.count(MoveStep::SyncCopies) == 1 &&
                                   steps.count(MoveStep::SyncTarget) == 1;
            for (const QString& places : where)
                if (!places.contains(QLatin1String("src")) && !allSynced)
                    faults << QStringLiteral("gone from its source unsynced at ") + state;
            return std::error_code();
        },
        steps);
    QCOMPARE(faults.join(QLatin1Char('\n')), QString());
    QCOMPARE(outcomes, std::vector<std::error_code>(3));
    QCOMPARE(scene.whereEachStands(), QStringList(3, QStringLiteral("dst")));
}

QTEST_APPLESS_MAIN(TestMoveGroup)
#include "tst_movegroup.moc"
