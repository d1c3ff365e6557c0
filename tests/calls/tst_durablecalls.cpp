/*
 * Runs a real grouped move and a real index write, then judges them by the log of system calls
 * they left. Small predicates each recognise one kind of recorded call, and firstAfter() turns a
 * match into its place in the log, so the order of two steps is a comparison of two numbers, with
 * -1 for a step not found. For the move, callsOf() gathers each page's places, and
 * checkCopiesSynced() and checkFoldersSynced() compare them across the group. Each test clears the
 * log just before the action and takes the trail just after it, so that setup and checking stay
 * out.
 */
#include "CallLog.h"
#include "SecondVolume.h"
#include "TestFolder.h"
#include "folders/FolderIndex.h"
#include "platform/FileMove.h"
#include "platform/FileNames.h"
#include "platform/MoveSteps.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <linux/magic.h>
#include <optional>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

// The promises of the move and of the index's replace, checked at the calls
// that reach the system: the recorder preloaded into this program logs each
// one, so a step the engine plans but never makes shows as missing here.

namespace {

// The part after the last slash; a path with no slash comes back whole, since lastIndexOf() gives
// -1 and mid() then starts at 0.
QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Keeps no trailing slash: "/t/archive/1.htm" gives "/t/archive", which is how the log names the
// folder itself when it is synced.
QByteArray folderOf(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/'));
}

// A path as the kernel names it, which is how the log names it.
QByteArray kernelPath(const QString& path)
{
    // canonicalFilePath() is empty for a path that does not exist, so this has to be asked while
    // the file or folder is there.
    return encodeFileName(QFileInfo(path).canonicalFilePath());
}

bool makesFile(const RecordedCall& call)
{
    // The number of an open is its flags. O_CREAT shows that the call could make the file, not
    // that the file was new.
    return call.isOneOf({"open", "openat"}) && call.succeeded() && (call.number & O_CREAT) != 0;
}

bool makesIn(const RecordedCall& call, const QByteArray& folder, const QByteArray& nameStart)
{
    return makesFile(call) && folderOf(call.path) == folder &&
           nameOf(call.path).startsWith(nameStart);
}

bool writesTo(const RecordedCall& call, const QByteArray& path)
{
    // The recorder puts the target of a kernel copy in path, as it does for a plain write, so one
    // comparison serves all four calls.
    return call.isOneOf({"write", "pwrite", "copy_file_range", "sendfile"}) && call.succeeded() &&
           call.path == path;
}

bool syncsFile(const RecordedCall& call, const QByteArray& path)
{
    return call.isOneOf({"fsync", "fdatasync"}) && call.succeeded() && call.path == path;
}

// Success is not asked for, so a failed attempt at a replacing rename counts too. rename() and
// renameat() take no flags and so match whatever flag is given.
bool renamesWithout(const RecordedCall& call, qint64 flag)
{
    return call.isOneOf({"rename", "renameat"}) ||
           (call.call == "renameat2" && (call.number & flag) == 0);
}

// A rename that replaces nothing, or a link, which cannot.
bool putsAtNameWithoutReplacing(const RecordedCall& call, const QByteArray& from,
                                const QByteArray& to)
{
    // The flags are tested by bit, so other flags set beside RENAME_NOREPLACE do not hide it.
    const bool noReplace = call.call == "renameat2" && (call.number & RENAME_NOREPLACE) != 0;
    return (noReplace || call.isOneOf({"link", "linkat"})) && call.succeeded() &&
           call.path == from && call.otherPath == to;
}

bool removes(const RecordedCall& call, const QByteArray& path)
{
    return call.isOneOf({"unlink", "unlinkat"}) && call.succeeded() && call.path == path;
}

// An exchange is symmetric, so either order of the two paths means the same thing.
bool exchanges(const RecordedCall& call, const QByteArray& one, const QByteArray& other)
{
    return call.call == "renameat2" && (call.number & RENAME_EXCHANGE) != 0 && call.succeeded() &&
           ((call.path == one && call.otherPath == other) ||
            (call.path == other && call.otherPath == one));
}

bool opensToRead(const RecordedCall& call, const QByteArray& path)
{
    // O_RDONLY is 0 and cannot be tested as a bit, so the access mode is masked out and only
    // O_WRONLY refused; O_RDWR passes. An O_PATH descriptor cannot be read from, so it does not
    // count.
    return call.isOneOf({"open", "openat"}) && call.succeeded() && call.path == path &&
           (call.number & O_ACCMODE) != O_WRONLY && (call.number & O_PATH) == 0;
}

bool readsFrom(const RecordedCall& call, const QByteArray& path)
{
    // A read that returns 0 met the end of the file and handed over nothing, so it does not count
    // as reading.
    return call.isOneOf({"read", "pread"}) && call.result > 0 && call.path == path;
}

// The place of the first call after `after` that matches, or -1.
qsizetype firstAfter(const CallTrail& trail, qsizetype after, const CallMatch& match)
{
    // Places start at 0, so an after of -1 searches the whole log. A caller that passes on the
    // place of a step that was not found must therefore check that step as well.
    const std::optional<RecordedCall> found =
        trail.first([&](const RecordedCall& call) { return call.at > after && match(call); });
    return found ? found->at : -1;
}

// Whether the move syncs each copy on its own there, as where one syncfs()
// commits nothing of what was written: FUSE and network file systems.
bool syncsEachCopyAlone(const QString& folder)
{
    // The struct and the function share a name, hence the struct keyword here and the leading ::
    // on the call.
    struct statfs system {};
    if (::statfs(encodeFileName(folder).constData(), &system) != 0)
        throw TestSetupError(QStringLiteral("cannot tell the file system of ") + folder);
    // f_type is signed and 32 bits wide on some architectures, where a magic number with its top
    // bit set would come out negative; the cast lets it match its constant.
    switch (static_cast<unsigned long>(system.f_type)) {
    case FUSE_SUPER_MAGIC:
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case V9FS_MAGIC:
    case CEPH_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// Dated an hour back: where no lease shows a writer, a page written moments
// ago stays where it is.
void dateBack(const QString& path)
{
    // Opened because setFileTime() needs an open file; ReadWrite without Truncate leaves the
    // contents alone.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                          QFileDevice::FileModificationTime))
        throw TestSetupError(QStringLiteral("cannot date ") + path + QStringLiteral(": ") +
                             file.errorString());
}

// One page of a group, by the paths the log names.
struct GroupPage {
    // Both paths are worked out before the move, while the source still exists.
    QByteArray source;
    QByteArray target;
    qint64 length = 0;
};

// Where one page's move shows in the log; -1 for a call not made.
struct PageCalls {
    QByteArray copy;  // the working copy's hidden name
    QByteArray claim; // the source's hidden name
    qsizetype lastWrite = -1;
    qsizetype synced = -1; // where each copy is synced alone
    qsizetype published = -1;
    qsizetype claimed = -1;
    qsizetype removed = -1;
};

// Finds the page's calls, and tells in problems what is missing or wrong.
PageCalls callsOf(const CallTrail& trail, const GroupPage& page, QStringList& problems)
{
    // Each early return leaves the remaining places at -1, and the group checks after this one
    // have to allow for that.
    PageCalls calls;
    const QString target = QString::fromLocal8Bit(page.target);
    const std::optional<RecordedCall> made = trail.first([&](const RecordedCall& call) {
        // For the target "/t/archive/1.htm" the name must start with ".moving-1.htm-"; what
        // follows the last dash is left open, so the real name is taken from the log.
        return makesIn(call, folderOf(page.target), ".moving-" + nameOf(page.target) + '-');
    });
    if (!made) {
        problems << QStringLiteral("no working copy was made for ") + target;
        return calls;
    }
    calls.copy = made->path;
    qint64 written = 0;
    for (const RecordedCall& write :
         trail.all([&](const RecordedCall& call) { return writesTo(call, calls.copy); })) {
        // Sums what the calls returned, not what they were asked for, so short writes add up
        // rightly: 1000 and then 26 make the 1026 bytes of the first page.
        written += write.result;
        // The trail is in log order, so the last turn of the loop leaves the last write.
        calls.lastWrite = write.at;
    }
    if (written != page.length)
        problems << QStringLiteral("%1 bytes were written to the copy for %2, not %3")
                        .arg(written)
                        .arg(target)
                        .arg(page.length);
    // Searched from the last write, since an earlier sync would not cover the bytes written after
    // it.
    calls.synced = firstAfter(trail, calls.lastWrite, [&](const RecordedCall& call) {
        return syncsFile(call, calls.copy);
    });
    // Searched from the making of the copy, not from its last write, so that a copy put in place
    // too early is still found and its place can be compared with the sync.
    calls.published = firstAfter(trail, made->at, [&](const RecordedCall& call) {
        return putsAtNameWithoutReplacing(call, calls.copy, page.target);
    });
    if (calls.published < 0)
        problems << QStringLiteral("the copy was never put at ") + target +
                        QStringLiteral(" by a call that replaces nothing");
    // Looks through the whole trail for any rename onto the target, whether it succeeded or not.
    for (const RecordedCall& replacing : trail.all([&](const RecordedCall& call) {
             return call.otherPath == page.target && renamesWithout(call, RENAME_NOREPLACE);
         }))
        problems << QStringLiteral("a rename that may replace: ") + replacing.text();
    // The hidden name is not known beforehand, so the call's own otherPath is passed as the
    // target, which makes that half of the match hold. The folder and the name's start are then
    // checked: "/s/a.htm" must go to "/s/.moving-a.htm-" and some ending. Asking for renameat2
    // rules out a link, which would leave the source at its name.
    const std::optional<RecordedCall> claim = trail.first([&](const RecordedCall& call) {
        return call.call == "renameat2" &&
               putsAtNameWithoutReplacing(call, page.source, call.otherPath) &&
               folderOf(call.otherPath) == folderOf(page.source) &&
               nameOf(call.otherPath).startsWith(".moving-" + nameOf(page.source) + '-');
    });
    if (!claim) {
        problems << QStringLiteral("the source was never claimed: ") +
                        QString::fromLocal8Bit(page.source);
        return calls;
    }
    calls.claim = claim->otherPath;
    calls.claimed = claim->at;
    // Only a removal after the claim counts, and only by the hidden name, which is what the source
    // is called by then.
    calls.removed = firstAfter(
        trail, calls.claimed, [&](const RecordedCall& call) { return removes(call, calls.claim); });
    if (calls.removed < 0)
        problems << QStringLiteral("the claimed source was never removed: ") +
                        QString::fromLocal8Bit(calls.claim);
    if (trail.first([&](const RecordedCall& call) { return removes(call, page.source); }))
        problems << QStringLiteral("the source was removed by its own name, unclaimed");
    return calls;
}

// The copies made durable before any is put in place: by one syncfs() of
// their file system after the last write, and no sync of each, which would
// flush the disk's cache once per copy; or, where that commits nothing,
// each by its own sync.
void checkCopiesSynced(const CallTrail& trail, const QByteArray& targetRoot,
                       const std::vector<PageCalls>& pages, bool eachAlone, QStringList& problems)
{
    // A place of -1 for synced means no sync followed the last write. A copy never put in place
    // has published at -1, so any sync place is greater and it is reported here as well.
    if (eachAlone) {
        for (const PageCalls& page : pages)
            if (page.synced < 0 || page.synced > page.published)
                problems << QStringLiteral("the copy was not synced before it was put in place: ") +
                                QString::fromLocal8Bit(page.copy);
        return;
    }
    // The slash after the root keeps a sibling folder whose name merely begins alike from
    // matching.
    const QList<RecordedCall> syncs = trail.all([&](const RecordedCall& call) {
        return call.call == "syncfs" && call.succeeded() && call.path.startsWith(targetRoot + '/');
    });
    // Leaving here for any count but one is also what makes syncs.front() valid below.
    if (syncs.size() != 1) {
        problems
            << QStringLiteral("%1 syncfs() of the target's file system, not one").arg(syncs.size());
        return;
    }
    for (const PageCalls& page : pages) {
        if (page.synced >= 0)
            problems << QStringLiteral("a copy was synced on its own too: ") +
                            QString::fromLocal8Bit(page.copy);
        // With the syncfs() at 9, copies last written at 3 and 7 and put in place at 11 and 12
        // pass; a write at 10 or a placing at 8 is reported.
        if (page.lastWrite > syncs.front().at)
            problems << QStringLiteral("a copy was written after the sync: ") +
                            QString::fromLocal8Bit(page.copy);
        if (page.published < syncs.front().at)
            problems << QStringLiteral("a copy was put in place before the sync: ") +
                            QString::fromLocal8Bit(page.copy);
    }
}

// Each target folder synced once, after its copies were put in place and
// before any source was claimed.
void checkFoldersSynced(const CallTrail& trail, const std::vector<GroupPage>& group,
                        const std::vector<PageCalls>& pages, QStringList& problems)
{
    // Each folder is listed once however many pages go to it: four pages into two folders call for
    // two syncs, not four.
    QList<QByteArray> folders;
    for (const GroupPage& page : group)
        if (!folders.contains(folderOf(page.target)))
            folders << folderOf(page.target);
    for (const QByteArray& folder : folders) {
        const QList<RecordedCall> syncs = trail.all([&](const RecordedCall& call) {
            // Compared whole, so the sync of a file inside the folder is not taken for the
            // folder's own.
            return call.call == "fsync" && call.succeeded() && call.path == folder;
        });
        if (syncs.size() != 1) {
            problems << QStringLiteral("%1 fsync() of the folder %2, not one")
                            .arg(syncs.size())
                            .arg(QString::fromLocal8Bit(folder));
            continue;
        }
        // The two vectors are paired by index: pages[index] must hold the calls of group[index].
        for (size_t index = 0; index < group.size(); ++index) {
            if (folderOf(group[index].target) == folder &&
                pages[index].published > syncs.front().at)
                problems << QStringLiteral("a copy was put in %1 after its folder's sync")
                                .arg(QString::fromLocal8Bit(folder));
            // Not limited to pages bound for this folder: no source may be claimed until every
            // target folder is synced. With folders synced at 20 and 22, a claim at 21 is reported
            // even if its own folder was the one done at 20. Pages without a claim are passed
            // over, callsOf() having reported them.
            if (pages[index].claimed >= 0 && pages[index].claimed < syncs.front().at)
                problems << QStringLiteral("a source was claimed before %1 was synced: ")
                                    .arg(QString::fromLocal8Bit(folder)) +
                                QString::fromLocal8Bit(group[index].source);
        }
    }
}

// The date and link text are fixed, so two calls on one folder differ in nothing but the forum.
FolderIndexOutcome writeIndex(const QString& folder, const QString& forum)
{
    return WriteFolderIndex(
        FolderIndexInput{folder, forum, QStringLiteral("04.01.2027"), IndexLinkText::BaseName},
        [](const QString&) {});
}

} // namespace

class TestDurableCalls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void groupedMoveSyncsOnceBeforeAnySourceGoes_data();
    void groupedMoveSyncsOnceBeforeAnySourceGoes();
    void indexDraftIsDurableBeforeItsExchange_data();
    void indexDraftIsDurableBeforeItsExchange();

private:
    // Set by initTestCase(). The tests use it unchecked, which holds because Qt Test runs none of
    // them when initTestCase() skips or fails.
    std::optional<CallLog> m_log;
};

void TestDurableCalls::initTestCase()
{
    m_log = CallLog::ofThisProgram();
    // Without a log there is nothing to judge, so the whole program is skipped, not failed.
    if (!m_log)
        QSKIP("no call log: run under the recorder, as ctest does (LD_PRELOAD of "
              "libcall_recorder.so, and PAGES_CALL_LOG naming its log)");
    // The recorder is in place: a sync of a file of ours shows.
    const TestFolder folder;
    const QString probe = folder.path(QStringLiteral("probe"));
    testfiles::writeFile(probe, "probe");
    // Drops the calls that writing the probe made, so that only the fsync() below can satisfy the
    // check.
    m_log->clear();
    const int fd = ::open(encodeFileName(probe).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::fsync(fd), 0);
    ::close(fd);
    // The variable naming the log can be set without the library being preloaded; then the log
    // would stay empty and every later check would mislead.
    QVERIFY2(m_log->trail().first(
                 [&](const RecordedCall& call) { return syncsFile(call, kernelPath(probe)); }),
             "the recorder logged no fsync(): is it preloaded?");
}

void TestDurableCalls::groupedMoveSyncsOnceBeforeAnySourceGoes_data()
{
    QTest::addColumn<QStringList>("folders"); // each page's target folder

    QTest::newRow("one page") << QStringList{QStringLiteral("archive")};
    QTest::newRow("three pages into one folder") << QStringList{
        QStringLiteral("archive"), QStringLiteral("archive"), QStringLiteral("archive")};
    // The folders alternate, so a sync made at each change of folder would show as more than one
    // per folder.
    QTest::newRow("four pages into two folders")
        << QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("first"),
                       QStringLiteral("second")};
}

// Each copy written, then one syncfs() of the target's file system, then
// each copy put in place replacing nothing, then each target folder synced,
// then each source claimed and removed.
void TestDurableCalls::groupedMoveSyncsOnceBeforeAnySourceGoes()
{
    QFETCH(QStringList, folders);
    // A rename cannot cross file systems, so the destination is made on the volume named here and
    // the move has to copy.
    SKIP_UNLESS_SECOND_VOLUME(volume);
    const TestFolder source;
    const TestFolder destination(volume);
    MoveGroup group;
    std::vector<GroupPage> pages;
    for (const QString& folder : folders) {
        if (!destination.exists(folder))
            destination.makeFolder(folder);
        // Numbered from 1: the third page goes from c.htm to 3.htm. As the two names differ, so do
        // the hidden names of the working copy and of the claimed source.
        const int number = int(pages.size()) + 1;
        const QString from =
            source.path(QString(QChar(u'a' + number - 1)) + QStringLiteral(".htm"));
        const QString name = QString::number(number) + QStringLiteral(".htm");
        // Of lengths that differ, so that no copy's count passes for another's.
        const QByteArray bytes = "<html><body>" + QByteArray(number * 1000, 'x') + "</body></html>";
        testfiles::writeFile(from, bytes);
        dateBack(from);
        // The target does not exist yet, so only its folder can be resolved; the name is then
        // added by hand.
        pages.push_back({kernelPath(from),
                         kernelPath(destination.path(folder)) + '/' + encodeFileName(name),
                         bytes.size()});
        group.add(from, composePath(destination.path(folder), name));
    }

    m_log->clear();
    const std::vector<std::error_code> outcomes = group.commit();
    const CallTrail trail = m_log->trail();

    const QByteArray target = kernelPath(destination.path());
    const QString calls =
        QStringLiteral("\nThe calls:\n") + trail.under({kernelPath(source.path()), target});
    // The outcomes come first, since a move that failed would only bury its reason under a list of
    // absent calls.
    for (const std::error_code& outcome : outcomes)
        QVERIFY2(!outcome, qPrintable(QString::fromLocal8Bit(outcome.message()) + calls));
    // Problems are collected, not asserted one by one, so that a failure shows them all together
    // with the calls.
    QStringList problems;
    std::vector<PageCalls> moves;
    // Runs in the order of pages, which gives checkFoldersSynced() the matching indexes it relies
    // on.
    for (const GroupPage& page : pages)
        moves.push_back(callsOf(trail, page, problems));
    checkCopiesSynced(trail, target, moves, syncsEachCopyAlone(destination.path()), problems);
    checkFoldersSynced(trail, pages, moves, problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n')) + calls));
}

void TestDurableCalls::indexDraftIsDurableBeforeItsExchange_data()
{
    QTest::addColumn<bool>("pageSavedMeanwhile"); // at the index's name, before the exchange

    QTest::newRow("the old index is replaced") << false;
    QTest::newRow("a page saved at the name meanwhile is traded back") << true;
}

// The draft written and synced, then exchanged with the old index, which is
// then read to judge it; removed if it is an index, traded back if not.
void TestDurableCalls::indexDraftIsDurableBeforeItsExchange()
{
    QFETCH(bool, pageSavedMeanwhile);
    const TestFolder scratch;
    // Canonical, because the expected paths built from it are compared with the kernel's names in
    // the log.
    const QString folder = QFileInfo(scratch.path()).canonicalFilePath();
    scratch.write(QStringLiteral("a.htm"), "<html><body>a</body></html>");
    scratch.write(QStringLiteral("b.htm"), "<html><body>b</body></html>");
    // Makes the index that the second write displaces; without it there would be nothing to
    // exchange with.
    QCOMPARE(writeIndex(folder, QStringLiteral("12")), FolderIndexOutcome::Written);
    const QString index = composePath(folder, QStringLiteral("index.html"));
    const QByteArray page = "<html><body>a page saved as index.html</body></html>";
    bool saved = false;
    // Optional, so that the hook exists in just the row that needs it, yet lasts to the end of the
    // test once set.
    std::optional<MoveStepFaults> saving;
    if (pageSavedMeanwhile)
        saving.emplace([&](MoveStep step, const NewNamePaths&) {
            // The flag limits the save to the first exchange step, so a later one in the same
            // write cannot put the page there again.
            if (step == MoveStep::ExchangeDraft && !saved) {
                saved = true;
                testfiles::writeFile(index, page);
            }
            // No error: the hook changes what stands at the name but does not make the step fail.
            return std::error_code();
        });

    m_log->clear();
    const FolderIndexOutcome outcome = writeIndex(folder, QStringLiteral("9"));
    const CallTrail trail = m_log->trail();
    const QString calls = QStringLiteral("\nThe calls:\n") + trail.under({encodeFileName(folder)});
    const QByteArray indexPath = encodeFileName(index);
    const std::optional<RecordedCall> made = trail.first([&](const RecordedCall& call) {
        return makesIn(call, encodeFileName(folder), ".moving-index.html-");
    });
    QVERIFY2(made, qPrintable(QStringLiteral("no draft was made") + calls));
    const QByteArray draft = made->path;
    qint64 written = 0;
    qsizetype lastWrite = -1;
    for (const RecordedCall& write :
         trail.all([&](const RecordedCall& call) { return writesTo(call, draft); })) {
        written += write.result;
        lastWrite = write.at;
    }
    QVERIFY2(written > 0, qPrintable(QStringLiteral("nothing was written to the draft") + calls));
    const qsizetype synced = firstAfter(
        trail, lastWrite, [&](const RecordedCall& call) { return syncsFile(call, draft); });
    QVERIFY2(synced >= 0,
             qPrintable(QStringLiteral("the draft was not synced after it was written") + calls));
    // Searched from the making of the draft, so that an exchange made before the sync is found and
    // reported as such by the comparison below.
    const qsizetype exchanged = firstAfter(trail, made->at, [&](const RecordedCall& call) {
        return exchanges(call, draft, indexPath);
    });
    QVERIFY2(exchanged >= 0, qPrintable(QStringLiteral("the draft was never exchanged") + calls));
    QVERIFY2(synced < exchanged,
             qPrintable(QStringLiteral("the draft was exchanged before its sync") + calls));
    // What was displaced now stands at the draft's name.
    const qsizetype opened = firstAfter(
        trail, exchanged, [&](const RecordedCall& call) { return opensToRead(call, draft); });
    const qsizetype judged =
        firstAfter(trail, opened, [&](const RecordedCall& call) { return readsFrom(call, draft); });
    // Both are checked because a missing open leaves -1, from which the search for a read would
    // have covered the whole log.
    QVERIFY2(opened >= 0 && judged >= 0,
             qPrintable(QStringLiteral("the displaced file was not read") + calls));
    if (pageSavedMeanwhile) {
        // The same match as for the first exchange; only the place tells them apart, as with an
        // exchange at 14, a read at 17 and the trade back at 19.
        const qsizetype tradedBack = firstAfter(trail, judged, [&](const RecordedCall& call) {
            return exchanges(call, draft, indexPath);
        });
        QVERIFY2(tradedBack >= 0,
                 qPrintable(QStringLiteral("the page was not traded back") + calls));
        // After the trade back the draft's name holds the draft again, so it is the draft that
        // goes and not the page.
        QVERIFY2(firstAfter(trail, tradedBack,
                            [&](const RecordedCall& call) { return removes(call, draft); }) >= 0,
                 qPrintable(QStringLiteral("the draft was not removed") + calls));
        QVERIFY2(!trail.first([&](const RecordedCall& call) { return removes(call, indexPath); }),
                 qPrintable(QStringLiteral("the page was removed") + calls));
        QCOMPARE(outcome, FolderIndexOutcome::NotAnIndex);
        QCOMPARE(testfiles::read(index), page);
        return;
    }
    // Here the draft's name holds the old index, which may go only once it has been read and
    // judged.
    const qsizetype removed =
        firstAfter(trail, judged, [&](const RecordedCall& call) { return removes(call, draft); });
    QVERIFY2(removed >= 0,
             qPrintable(QStringLiteral("the displaced index was not removed") + calls));
    // Sought after the removal, so that this one sync covers both the exchange and the removal in
    // the folder.
    QVERIFY2(firstAfter(trail, removed,
                        [&](const RecordedCall& call) {
                            return call.call == "fsync" && call.succeeded() &&
                                   call.path == encodeFileName(folder);
                        }) >= 0,
             qPrintable(QStringLiteral("the folder was not synced after the replace") + calls));
    QCOMPARE(outcome, FolderIndexOutcome::Written);
    // Ties the log to the disk: the bytes written to the draft are as many as now stand at the
    // index's name.
    QCOMPARE(written, QFileInfo(index).size());
}

// No test needs a window, so a QCoreApplication is enough. The moc file is included below because
// the Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestDurableCalls)
#include "tst_durablecalls.moc"
