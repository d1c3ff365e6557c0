/*
 * Moves a page between two folders while faults are played at chosen steps, then compares the
 * files, the log and the warnings with what was expected. The step hook calls MoveScene before a
 * step: the scene records the step, checks that the page and the other program's file still exist,
 * and plays the faults due there; an error it returns makes the step fail. The scene has to write
 * its page before a test mounts anything over its folders, and its layout is read after
 * fileThePage has waited for the writers. One test calls moveFile directly, on a small ext4.
 */
#include "FileCensus.h"
#include "FilingBatch.h"
#include "ScratchMount.h"
#include "TestFolder.h"
#include "pages/PageAnalysis.h"
#include "platform/ErrorText.h"
#include "platform/FileMove.h"
#include "platform/MoveSteps.h"
#include "platform/posix/UniqueFd.h"
#include "posix/FileStatusOf.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// What another program, or the system, does at one step of a move.
enum class Act {
    Fail,                // the step fails with the fault's error
    TheirsAtSource,      // another program saves its file under the source name
    TheirsAtTarget,      // another program creates its file under the target name
    TheirsOverTarget,    // another program saves its file over the target name
    SourceRewritten,     // the page is rewritten in place: same size, same modification time
    SourceGrows,         // the page is appended to
    WriterOpens,         // a program opens the page for writing, to add to it later
    WriterAdds,          // and adds to it now, or after the move at the latest
    CopyCut,             // the working copy loses its second half
    TargetFolderRenamed, // another program renames the target folder, makes a new one there
    // At every new name a step makes:
    NoNoReplaceRename,         // the file system refuses the no-replace rename
    TheirsAtAHiddenSourceName, // another program makes a file there first, once
    TheirsAtAHiddenTargetName,
};

// One intervention in a move. Several may name the same step and then work together in list order:
// an act at SyncTarget followed by a failure of SyncTarget lets the other program save its file
// and then fails the step. For MoveStep::NewName the act alone counts, since beforeNewName looks
// at neither the error nor the occurrence.
struct Fault {
    MoveStep step;
    Act act;
    int error = 0;      // for Act::Fail
    // Compared with the number of times the step has been recorded, the current run included. So 1
    // is the first run, and 2 on WriteCopy strikes before the second block, when the first is
    // already in the working copy.
    int occurrence = 1; // at which run of the step, 0 for every run
};

Fault failing(MoveStep step, int error, int occurrence = 1)
{
    return {step, Act::Fail, error, occurrence};
}

Fault acting(MoveStep step, Act act)
{
    return {step, act};
}

// Expected warnings take their wording from the same errorText and the system's own message, so
// that the rows hold whatever text the platform gives an errno.
QString messageOf(int error)
{
    return errorText(std::error_code(error, std::system_category()));
}

// Files are told apart by the hash of their bytes, so this text must differ from the page and from
// its rewritten and grown versions. Otherwise a lost file could pass for one that still stands.
const QByteArray theirs("another program's own file, saved just now\r\n");

} // namespace

// The macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace is closed before it and opened again after it. Without the declarations the data
// tables could not carry faults and steps in their columns.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(MoveStep)

namespace {

// A page of two blocks in a source folder, to be moved into another folder on
// the same or another file system, with the faults of one row. It checks the
// promise of the move before every step: the page stands whole under its old
// name or its new one, every other program's file stands somewhere, and the
// target name never holds a part of anything.
class MoveScene {
public:
    // Exactly one of the two optional folders is filled, and m_destination refers to it from then
    // on. The size given for the page, 1048576 + 50000 = 1098576, makes the copy take two
    // WriteCopy steps; the row that fills the disk at the second block and the expected step lists
    // depend on that.
    MoveScene(bool acrossFileSystems, QList<Fault> faults)
        : m_acrossFileSystems(acrossFileSystems),
          m_destination(acrossFileSystems ? m_otherFileSystem.emplace().folder()
                                          : m_sameFileSystem.emplace()),
          m_page(savedPage(QStringLiteral("a.htm"), QStringLiteral("777.htm"), (1 << 20) + 50000)),
          m_faults(std::move(faults))
    {
        // The target is a folder inside the destination, not the destination itself, so that a
        // fault can rename it to "renamed" beside it and make a new "in" while the move is
        // running.
        m_destination.makeFolder(QStringLiteral("in"));
        m_source.write(m_page.file, m_page.bytes);
        // Saved an hour ago: where no lease shows a writer, a page written
        // moments ago stays where it is.
        const struct timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0},
                                              {::time(nullptr) - 3600, 0}};
        if (::utimensat(AT_FDCWD, encodeFileName(from()).constData(), anHourAgo, 0) != 0)
            throw TestSetupError(QStringLiteral("cannot date the page back: ") + systemMessage());
        // The four contents a file may rightly have. layout() turns a hash into one of these
        // labels, and checkPromise takes a target with any other hash for a part of a file. A new
        // act that writes other bytes needs its label here.
        m_labels.insert(FileCensus::hashOf(m_page.bytes), QStringLiteral("page"));
        m_labels.insert(FileCensus::hashOf(theirs), QStringLiteral("theirs"));
        m_labels.insert(FileCensus::hashOf(rewritten()), QStringLiteral("rewritten"));
        m_labels.insert(FileCensus::hashOf(grown()), QStringLiteral("grown"));
    }

    QString from() const { return m_source.path(m_page.file); }
    // Built from the name anew at each call. After TargetFolderRenamed it therefore points into
    // the new folder of that name, not into the one the move began with.
    QString to() const { return composePath(destination(), m_page.digitalName); }
    QString destination() const { return m_destination.path(QStringLiteral("in")); }

    // Files the row's file analysis with moving chosen, as "Анализ" does, and
    // hands back its moving line's words, without the reason.
    QString fileThePage()
    {
        // The callback keeps a pointer to the scene, so the hook is a local that ends with this
        // method, before the scene can go away.
        const MoveStepFaults faults(
            [this](MoveStep step, const NewNamePaths& paths) { return before(step, paths); });
        // The rename in the source folder is switched off, so the page is still a.htm when the
        // move starts. The move itself then gives it its digital name: src/a.htm becomes
        // dst/777.htm in one go.
        PageFilingChoice choice = renameAndMove(m_source.path(), destination());
        choice.renameToDigitalName = false;
        QStringList log;
        const bool claimsMoved =
            AnalysePage(PlanPageFiling(choice), m_page.file, [&log](const QString& line) {
                log << line;
            }).moved;
        // Writers held off by the lease can go on now that the move has returned. They are waited
        // for here because the callers look at the layout next, and a page still to be appended to
        // would make that result depend on timing.
        finishWriting();
        // The fourth log line is the moving line, and the size is checked first because an
        // analysis that stopped early logs fewer. The returned flag and that line must agree. From
        // "moving FAILED: cannot ..." the part before the first ": " is handed back; a log that is
        // too short is returned whole, so that the failed comparison shows it.
        if (claimsMoved != (log.size() >= 4 && log[3] == QStringLiteral("moving ok")))
            return QStringLiteral("the analysis and its log disagree on the move");
        // What the move left standing follows its line.
        m_told = log.mid(4);
        // The move's promise is what these cases test; its reasons have tests of their own.
        return log.size() >= 4 ? log[3].section(QStringLiteral(": "), 0, 0)
                               : log.join(QLatin1Char('|'));
    }

    // The log lines after the moving line: what the move left standing.
    const QStringList& told() const { return m_told; }

    // Whether a told line names a file of the layout, "src/" or "dst/" and
    // its name, whose random end stands as XXXXXX.
    bool tells(const QString& file) const
    {
        // For "src/.moving-a.htm-XXXXXX page" the folder mark and the label are cut off and the
        // X's removed. That leaves the source path ending in ".moving-a.htm-", which a log line
        // with the real random end still contains.
        const QString folder =
            file.startsWith(QStringLiteral("src/")) ? m_source.path() : destination();
        const QString path = composePath(folder, file.mid(4).section(QLatin1Char(' '), 0, 0))
                                 .remove(QStringLiteral("XXXXXX"));
        for (const QString& line : m_told)
            if (line.contains(path))
                return true;
        return false;
    }

    // Covers a scene that is left before fileThePage got to its own wait, for instance by an
    // exception. A std::thread destroyed while still joinable ends the process, and the writers
    // use this object's members.
    ~MoveScene() { finishWriting(); }

    // Whether a program that opened the page for writing had to wait for the
    // move's lease to be given up.
    bool writerWaited() const { return m_writerWaited; }

    // Both folders as "src/name label" or "dst/name label", hidden names with
    // their random end as XXXXXX.
    QStringList layout() const
    {
        // The random end is six letters or digits after a hyphen at the very end of the name:
        // ".moving-a.htm-k3Qz9B" becomes ".moving-a.htm-XXXXXX". The rows can then spell out
        // hidden names.
        static const QRegularExpression random(QStringLiteral("-[A-Za-z0-9]{6}$"));
        const FileCensus census = this->census();
        QStringList files;
        for (const QString& name : census.names())
            files << QString(name).replace(random, QStringLiteral("-XXXXXX")) + QLatin1Char(' ') +
                         m_labels.value(census.hashAt(name), QStringLiteral("<unknown bytes>"));
        // The names come in the census's order, and the test sorts its expected list before
        // comparing the two.
        return files;
    }

    const QList<MoveStep>& steps() const { return m_steps; }
    const QStringList& violations() const { return m_violations; }
    const TestFolder& source() const { return m_source; }

private:
    // Six bytes replace six, so the length stays that of the page. They must be the bytes that the
    // act SourceRewritten writes at offset 0, or the result would carry no known label. The copy
    // is needed because replace changes the array it is called on.
    QByteArray rewritten() const { return QByteArray(m_page.bytes).replace(0, 6, "<HTML>"); }
    // addMore appends whatever stands here beyond the page's own length, so the text is kept in
    // one place and the file on disk matches the "grown" label.
    QByteArray grown() const { return m_page.bytes + "<p>one more message</p>\r\n"; }

    // The renamed folder is counted too. A working copy left behind in the folder that was moved
    // away shows up as an unexpected file, though the target's old path no longer leads to it. In
    // most rows that folder does not exist and adds nothing.
    FileCensus census() const
    {
        return FileCensus()
            .add(QStringLiteral("src"), m_source.path())
            .add(QStringLiteral("dst"), destination())
            .add(QStringLiteral("renamed"), m_destination.path(QStringLiteral("renamed")));
    }

    // Called by the move just before it takes a step; an empty code lets the step run. The step is
    // recorded first, so that occurrences count the current run. The promise is checked before the
    // faults are played, so that a violation is noted against the state the steps up to here have
    // left, not against what is about to be done.
    std::error_code before(MoveStep step, const NewNamePaths& paths)
    {
        // The new names within the steps are not steps of their own.
        if (step == MoveStep::NewName)
            return beforeNewName(paths);
        m_steps << step;
        checkPromise(step);
        std::error_code error;
        for (const Fault& fault : std::as_const(m_faults)) {
            // With ENOSPC at the second WriteCopy, the first block arrives with a count of 1 and
            // passes. The second arrives with a count of 2 and fails.
            if (fault.step != step || fault.occurrence != m_steps.count(step))
                continue;
            if (fault.act == Act::Fail)
                error = std::error_code(fault.error, std::system_category());
            else
                act(fault.act);
        }
        return error;
    }

    // Plays the faults aimed at a new name just before the move makes it. These calls are kept out
    // of m_steps, so the expected step lists stay the same however many hidden names a move needs.
    std::error_code beforeNewName(const NewNamePaths& paths)
    {
        // The closing slash keeps a folder whose name merely begins with the source folder's name
        // from being taken for it.
        const QByteArray sourceFolder = encodeFileName(m_source.path()) + '/';
        const bool inSource = paths.to.startsWith(sourceFolder);
        // A file system checks the flag only for a rename within itself.
        const bool rename = !paths.from.isEmpty();
        // A rename from one file system to the other is let through to fail by itself, and the
        // move then goes on to copy. An invented EINVAL would look like a missing no-replace flag
        // and lead to a link, which cannot cross file systems.
        const bool crossesFileSystems =
            m_acrossFileSystems && paths.from.startsWith(sourceFolder) != inSource;
        std::error_code error;
        for (const Fault& fault : std::as_const(m_faults)) {
            if (fault.step != MoveStep::NewName)
                continue;
            const bool hidden = paths.to.contains(QByteArrayView("/.moving-"));
            // The file is made at the very name the move has just chosen, so the move finds it
            // taken and has to use another. m_theirsMade stops this after the first time;
            // otherwise each new choice would be taken as well and the move could not finish.
            if (!m_theirsMade && hidden &&
                ((fault.act == Act::TheirsAtAHiddenSourceName && inSource) ||
                 (fault.act == Act::TheirsAtAHiddenTargetName && !inSource))) {
                makeTheirs(paths.to.toByteArray());
                m_theirsMade = true;
            }
            // The error is given for each rename within one file system, including the claim of
            // the source and the withdrawal of a copy. A failure set on MoveStep::Rename or
            // MoveStep::Publish instead concerns that one step and leaves the other renames to
            // work normally.
            if (fault.act == Act::NoNoReplaceRename && rename && !crossesFileSystems)
                error = std::make_error_code(std::errc::invalid_argument);
        }
        return error;
    }

    // Compares bytes rather than hashes: it runs before every block of a copy.
    void checkPromise(MoveStep step)
    {
        const QString at =
            QStringLiteral(" before the step \"%1\"").arg(QLatin1String(describe(step)));
        // Reading a name where nothing stands gives the text "<missing>" instead of failing. Such
        // a result differs from the page here, and further down it counts as an acceptable state
        // of the target.
        const QByteArray atOldName = TestFolder::read(from());
        const QByteArray atNewName = TestFolder::read(to());
        // Once another program has saved over the copy in place, the page
        // stands under the claim's name until it is given its own back.
        if (!m_pageChangedByItsOwner && atOldName != m_page.bytes && atNewName != m_page.bytes &&
            !(m_copySavedOver && anyFileHolds(m_page.bytes)))
            m_violations << QStringLiteral("the page is under neither name") + at;
        // Asked only once that file exists. It may stand under any name in either folder: a move
        // that shifts it aside for a while keeps the promise, one that overwrites or deletes it
        // does not.
        if (m_theirsMade && !anyFileHolds(theirs))
            m_violations << QStringLiteral("the other program's file is gone") + at;
        // The copy grows under a hidden name, so the target may be missing or hold one of the
        // labelled contents, at any step. A first block seen under the target's name would have an
        // unknown hash and be reported here.
        if (atNewName != QByteArrayLiteral("<missing>") &&
            !m_labels.contains(FileCensus::hashOf(atNewName)))
            m_violations << QStringLiteral("the target holds a part of a file") + at;
    }

    // Searches both folders to any depth, including one renamed by a fault. Hidden files must be
    // listed, as working copies and claims begin with a dot. Comparing sizes first keeps the cost
    // down: this runs before the steps of a move, and only files of the right length are read.
    bool anyFileHolds(const QByteArray& bytes) const
    {
        for (const QString& folder : {m_source.path(), m_destination.path()}) {
            QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                if (QFileInfo(path).size() == bytes.size() && TestFolder::read(path) == bytes)
                    return true;
            }
        }
        return false;
    }

    // Another program's new file, made where nothing stands.
    static void makeTheirs(const QByteArray& path)
    {
        // With O_EXCL the call fails where something already stands. A fault can thus not destroy
        // a file itself and have the move blamed for the loss.
        const UniqueFd made(
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!made.isOpen() ||
            ::write(made.get(), theirs.constData(), size_t(theirs.size())) != theirs.size())
            throw TestSetupError(QStringLiteral("cannot make ") + decodeFileName(path) +
                                 QStringLiteral(": ") + systemMessage());
    }

    void act(Act act)
    {
        const QByteArray source = encodeFileName(from());
        const QByteArray target = encodeFileName(to());
        // Looked at before the act changes anything: it tells whether the page itself still stands
        // under its old name or has already been claimed or moved.
        const bool pageAtSource = TestFolder::read(from()) == m_page.bytes;
        switch (act) {
        // Fail is handled in before() and the other three in beforeNewName(), so nothing is left
        // to do for them here.
        case Act::Fail:
        case Act::NoNoReplaceRename:
        case Act::TheirsAtAHiddenSourceName:
        case Act::TheirsAtAHiddenTargetName:
            break;
        // Written beside the page and renamed over it, the file brings an inode of its own, which
        // is how the move can tell it from the page. The page counts as given up by its owner only
        // if it stood there. At DeleteClaim the name is already free, so the page must still be
        // found at the target.
        case Act::TheirsAtSource: {
            const QString draft = m_source.path(QStringLiteral("~a.htm"));
            m_source.write(QStringLiteral("~a.htm"), theirs);
            QVERIFY(::rename(encodeFileName(draft).constData(), source.constData()) == 0);
            m_pageChangedByItsOwner = m_pageChangedByItsOwner || pageAtSource;
            m_theirsMade = true;
            break;
        }
        case Act::TheirsAtTarget:
            makeTheirs(target);
            m_theirsMade = true;
            break;
        // The rename replaces the copy just put in place. From then on checkPromise accepts the
        // page under any name, because its only whole version may stand under the hidden name of
        // the claim.
        case Act::TheirsOverTarget: {
            m_destination.write(QStringLiteral("in/~777.htm"), theirs);
            QVERIFY(
                ::rename(
                    encodeFileName(m_destination.path(QStringLiteral("in/~777.htm"))).constData(),
                    target.constData()) == 0);
            m_theirsMade = true;
            m_copySavedOver = true;
            break;
        }
        case Act::SourceRewritten: {
            // The times are taken before the write and put back after it. Size and modification
            // time then match the old page, and the change time, which a program cannot set back,
            // or the bytes themselves have to show the rewrite. The status is captured by value
            // because the lambda may run later, on a writer's thread.
            const struct stat before = statusOf(from());
            writeAsItsOwner(source, O_WRONLY, [before](int page) {
                if (::pwrite(page, "<HTML>", 6, 0) == 6) {
                    // Within the same tick of the clock: only the change time tells.
                    const struct timespec times[2] = {before.st_atim, before.st_mtim};
                    ::futimens(page, times);
                }
            });
            break;
        }
        case Act::SourceGrows:
            writeAsItsOwner(source, O_WRONLY | O_APPEND, [this](int page) { addMore(page); });
            break;
        case Act::WriterOpens:
            // Before the move leases the page: nothing to wait for.
            m_writer.reset(::open(source.constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
            QVERIFY(m_writer.isOpen());
            // Set at the opening although nothing is written yet: the bytes may come at any later
            // step, and after that the old contents need not stand under either name.
            m_pageChangedByItsOwner = true;
            break;
        case Act::WriterAdds:
            addMore(m_writer.get());
            m_writer.reset();
            break;
        case Act::CopyCut: {
            // Only the unfinished copy has a hidden name in the target folder at this step, so the
            // pattern finds it without knowing its random end. The count is checked first because
            // an empty list has no first entry to cut.
            const QStringList working =
                QDir(destination())
                    .entryList({QStringLiteral(".moving-*")}, QDir::Files | QDir::Hidden);
            QCOMPARE(working.size(), 1);
            QVERIFY(::truncate(encodeFileName(composePath(destination(), working[0])).constData(),
                               m_page.bytes.size() / 2) == 0);
            break;
        }
        case Act::TargetFolderRenamed:
            QVERIFY(::rename(encodeFileName(destination()).constData(),
                             encodeFileName(m_destination.path(QStringLiteral("renamed")))
                                 .constData()) == 0);
            // A new, empty folder now has the old path. The expected result leaves no working copy
            // in either one, so the move must clean up in the folder it began with and not in the
            // one that has its name now.
            m_destination.makeFolder(QStringLiteral("in"));
            break;
        }
    }

    void addMore(int page) const
    {
        const QByteArray more = grown().mid(m_page.bytes.size());
        // This can run on a writer's thread, where a failed QVERIFY would merely leave this method
        // and an exception would terminate the program without naming the file operation. qFatal
        // stops the test with the reason.
        if (::write(page, more.constData(), size_t(more.size())) != more.size())
            qFatal("cannot add to the page: %s", std::strerror(errno));
    }

    // As another program writes the page: at once, or where the move holds a
    // lease, once the move gives it up, as the system makes that program wait.
    void writeAsItsOwner(const QByteArray& source, int flags, std::function<void(int)> write)
    {
        m_pageChangedByItsOwner = true;
        // O_NONBLOCK is essential. The callback runs inside the move that holds the lease, so a
        // waiting open would block the one that has to give the lease up. Instead the open fails
        // with EWOULDBLOCK at once, but it has started the breaking of the lease, which the move
        // then notices.
        const UniqueFd page(::open(source.constData(), flags | O_NONBLOCK | O_CLOEXEC));
        if (page.isOpen()) {
            write(page.get());
            return;
        }
        QCOMPARE(errno, EWOULDBLOCK); // the lease is breaking now
        m_writerWaited = true;
        // The very file found now, whatever name it has by the time the wait ends.
        UniqueFd found(::open(source.constData(), O_PATH | O_CLOEXEC));
        // An O_PATH descriptor neither reads nor writes, so it does not wait for the lease, and it
        // stays with the file when the move renames it to a hidden name.
        QVERIFY(found.isOpen());
        m_writers.emplace_back([found = std::move(found), flags, write] {
            // Opening the /proc entry opens the same file again under whatever name it has now.
            // This open has no O_NONBLOCK: it waits on its own thread until the lease is given up,
            // and then writes.
            const QByteArray again = "/proc/self/fd/" + QByteArray::number(found.get());
            const UniqueFd page(::open(again.constData(), flags | O_CLOEXEC));
            if (page.isOpen())
                write(page.get());
        });
    }

    // Must run after the move has returned, since a writer's open may be waiting for the move's
    // lease. A program that opened the page with WriterOpens and had no WriterAdds adds its text
    // here; after WriterAdds m_writer is closed and nothing is added twice. Clearing the list
    // makes the second call, from the destructor, do nothing.
    void finishWriting()
    {
        if (m_writer.isOpen())
            addMore(m_writer.get());
        m_writer.reset();
        for (std::thread& writer : m_writers)
            writer.join();
        m_writers.clear();
    }

    const bool m_acrossFileSystems;
    const TestFolder m_source;
    // Both optionals have to be declared before m_destination. Members are initialised in the
    // order of declaration, and m_destination's initialiser fills one of them, which must already
    // exist as an empty optional by then.
    std::optional<TestFolder> m_sameFileSystem;
    std::optional<OtherFileSystemFolder> m_otherFileSystem;
    const TestFolder& m_destination;
    const SavedPage m_page;
    const QList<Fault> m_faults;
    QHash<QByteArray, QString> m_labels; // the known files' hashes and names
    QList<MoveStep> m_steps;
    QStringList m_violations;
    QStringList m_told; // the log lines after the moving line
    // Once set, the page's original bytes are no longer demanded at the old or the new name. The
    // checks on the other program's file and on partial contents at the target go on.
    bool m_pageChangedByItsOwner = false;
    bool m_theirsMade = false;
    bool m_writerWaited = false;
    bool m_copySavedOver = false;
    UniqueFd m_writer;
    std::vector<std::thread> m_writers;
};

// Whether a file of the temporary folder's file system takes a read lease.
bool leasesWork()
{
    // Tried once and remembered for the later rows. The probe is opened for reading only, because
    // a read lease is refused on a descriptor open for writing; the lease goes when the probe is
    // closed.
    static const bool work = [] {
        const TestFolder folder;
        folder.write(QStringLiteral("probe"), "probe");
        const UniqueFd probe(
            ::open(encodeFileName(folder.path(QStringLiteral("probe"))).constData(), O_RDONLY));
        return probe.isOpen() && ::fcntl(probe.get(), F_SETLEASE, F_RDLCK) == 0;
    }();
    return work;
}

// The step a failure's reason names.
std::optional<MoveStep> failedStep(const QString& reason)
{
    // NewName has to remain the last step of the enumeration, or the steps after it would not be
    // tried. The colon in the pattern matters: without it "cannot put the copy in place by a link:
    // ..." would also match the shorter "put the copy in place".
    for (int step = 0; step <= int(MoveStep::NewName); ++step) {
        const QString named =
            QStringLiteral("cannot %1: ").arg(QLatin1String(describe(static_cast<MoveStep>(step))));
        if (reason.startsWith(named))
            return static_cast<MoveStep>(step);
    }
    return std::nullopt;
}

// After a step fails, only undoing runs.
std::optional<MoveStep> lastStepBeforeUndoing(QList<MoveStep> steps)
{
    // Steps are taken off the end until one that is not part of undoing is reached: SyncCopy,
    // DiscardCopy gives SyncCopy. The test compares the result with the step named in the warning,
    // so a move that went on to a further step after the failure is caught.
    while (!steps.isEmpty() &&
           (steps.last() == MoveStep::PutBackSource || steps.last() == MoveStep::WithdrawCopy ||
            steps.last() == MoveStep::ProveSource || steps.last() == MoveStep::DiscardCopy ||
            steps.last() == MoveStep::KeepCopy))
        steps.removeLast();
    return steps.isEmpty() ? std::nullopt : std::optional(steps.last());
}

} // namespace

class TestMoveSteps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keepsThePromiseAtEveryStep_data();
    void keepsThePromiseAtEveryStep();
    void takesItsStepsInOrder_data();
    void takesItsStepsInOrder();
    void refusesASourceThatCannotBeDeletedBeforeCopying();
    void neverDeletesAFileThatTookTheCopysInode();
};

void TestMoveSteps::initTestCase()
{
    whyMountsAreRefused(); // before anything runs, so that mounts stay private
}

void TestMoveSteps::keepsThePromiseAtEveryStep_data()
{
    // A row gives the faults and the complete state afterwards. An empty reason means that the
    // move must succeed; leftover warnings may come with success as well as with failure. File
    // entries are written as layout() gives them: folder, name, a space and the label of the
    // contents.
    QTest::addColumn<bool>("across");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<QStringList>("files");     // afterwards
    QTest::addColumn<QString>("reason");        // what the failure's warning says
    QTest::addColumn<QStringList>("leftOvers"); // what other warnings say

    const QString moved = QStringLiteral("dst/777.htm page");
    const QString kept = QStringLiteral("src/a.htm page");
    const QString theirsAtSource = QStringLiteral("src/a.htm theirs");
    const QString theirsAtTarget = QStringLiteral("dst/777.htm theirs");
    // Builds the reason in the form that failedStep() takes apart again, so the words for the step
    // must be those of describe().
    const auto cannot = [](const char* step, const QString& why) {
        return QStringLiteral("cannot %1: %2").arg(QLatin1String(step), why);
    };
    const QString eio = messageOf(EIO);
    const QString notTheFile = QStringLiteral("the file under the name is not the file copied");
    const QString changed = QStringLiteral("the file changed while it was copied");
    const QString writerCame = QStringLiteral("another program opened the file for writing");
    const QString copyReplaced = QStringLiteral("the copy in place is no longer under its name");
    const QString rewritten = QStringLiteral("src/a.htm rewritten");
    const QString keptInPlace =
        QStringLiteral("the file was replaced or changed while it was copied; the copy of what it "
                       "held stands under the new name");
    const QString keptAside =
        QStringLiteral("the file was replaced or changed while it was copied; the copy of what it "
                       "held stays under its working name");
    // Just the beginning of a warning. The leftover texts are matched from their start with the
    // end left open, so the rest, which may differ, need not be repeated.
    const QString keptLeftOver = QStringLiteral("cannot check that the source is unchanged: ");
    const QString workingPage = QStringLiteral("dst/.moving-777.htm-XXXXXX page");
    const QString grown = QStringLiteral("src/a.htm grown");
    // A file system without leases, or a page of another user's.
    const Fault noLease = failing(MoveStep::LeaseSource, EINVAL);

    // Across file systems.
    QTest::newRow("across: nothing goes wrong")
        << true << QList<Fault>{} << QStringList{moved} << QString() << QStringList();
    QTest::newRow("across: the source cannot be opened")
        << true << QList<Fault>{failing(MoveStep::OpenSource, EACCES)} << QStringList{kept}
        << cannot("open the source", messageOf(EACCES)) << QStringList();
    QTest::newRow("across: the source folder cannot be written")
        << true << QList<Fault>{failing(MoveStep::CheckSourceFolder, EROFS)} << QStringList{kept}
        << cannot("check that the source can be deleted", messageOf(EROFS)) << QStringList();
    QTest::newRow("across: the copy cannot be created")
        << true << QList<Fault>{failing(MoveStep::CreateCopy, ENOSPC)} << QStringList{kept}
        << cannot("create the copy", messageOf(ENOSPC)) << QStringList();
    QTest::newRow("across: the first write fails")
        << true << QList<Fault>{failing(MoveStep::WriteCopy, EIO)} << QStringList{kept}
        << cannot("write the copy", eio) << QStringList();
    // One block has already been written when this strikes. The page alone in the result shows
    // that the partial copy was removed.
    QTest::newRow("across: the disk fills up at the second block")
        << true << QList<Fault>{failing(MoveStep::WriteCopy, ENOSPC, 2)} << QStringList{kept}
        << cannot("write the copy", messageOf(ENOSPC)) << QStringList();
    QTest::newRow("across: the permissions cannot be set")
        << true << QList<Fault>{failing(MoveStep::KeepModeAndTimes, EPERM)} << QStringList{kept}
        << cannot("keep the permissions and times", messageOf(EPERM)) << QStringList();
    QTest::newRow("across: the copy cannot be synced")
        << true << QList<Fault>{failing(MoveStep::SyncCopy, EIO)} << QStringList{kept}
        << cannot("sync the copy", eio) << QStringList();
    QTest::newRow("across: the copy comes out short")
        << true << QList<Fault>{acting(MoveStep::CheckCopy, Act::CopyCut)} << QStringList{kept}
        << cannot("check the copy's length",
                  QStringLiteral("the copy's length differs from the file's"))
        << QStringList();
    // The writer's open breaks the lease and has to wait, so the move stops at the block it was
    // about to write. The writer adds its text afterwards, to a page that never left its folder.
    // The next row has no lease, and there the growth is found by comparing lengths.
    QTest::newRow("across: the page grows while it is copied")
        << true << QList<Fault>{acting(MoveStep::WriteCopy, Act::SourceGrows)} << QStringList{grown}
        << cannot("write the copy", writerCame) << QStringList();
    QTest::newRow("across, without a lease: the page grows while it is copied")
        << true << QList<Fault>{noLease, acting(MoveStep::WriteCopy, Act::SourceGrows)}
        << QStringList{grown}
        << cannot("check the copy's length",
                  QStringLiteral("the copy's length differs from the file's"))
        << QStringList();
    // A lease cannot be had while someone has the page open for writing, so the move ends before
    // SyncTarget and the second fault is not played. The text is added by finishWriting() instead,
    // and the page still ends up grown.
    QTest::newRow("across: a program has the page open for writing when the move begins")
        << true
        << QList<Fault>{acting(MoveStep::OpenSource, Act::WriterOpens),
                        acting(MoveStep::SyncTarget, Act::WriterAdds)}
        << QStringList{grown}
        << cannot("lease the source",
                  QStringLiteral("another program has the file open for writing"))
        << QStringList();
    QTest::newRow("across, without a lease: a program writing the page adds to it once copied")
        << true
        << QList<Fault>{noLease, acting(MoveStep::OpenSource, Act::WriterOpens),
                        acting(MoveStep::SyncTarget, Act::WriterAdds)}
        << QStringList{moved, grown} << cannot("check the claimed source", changed)
        << QStringList{cannot("withdraw the copy", changed)};
    QTest::newRow("across: the target folder is renamed, then the copy cannot be synced")
        << true
        << QList<Fault>{acting(MoveStep::SyncCopy, Act::TargetFolderRenamed),
                        failing(MoveStep::SyncCopy, EIO)}
        << QStringList{kept} << cannot("sync the copy", eio) << QStringList();
    QTest::newRow("across: the unfinished copy cannot be discarded")
        << true
        << QList<Fault>{failing(MoveStep::SyncCopy, EIO), failing(MoveStep::DiscardCopy, EIO)}
        << QStringList{kept, QStringLiteral("dst/.moving-777.htm-XXXXXX page")}
        << cannot("sync the copy", eio) << QStringList{cannot("discard the unfinished copy", eio)};
    // Losing the extended attributes does not stop a move: the row expects success together with a
    // warning.
    QTest::newRow("across: the extended attributes cannot be kept")
        << true << QList<Fault>{failing(MoveStep::KeepAttributes, ENOTSUP)} << QStringList{moved}
        << QString() << QStringList{cannot("keep the extended attributes", messageOf(ENOTSUP))};
    QTest::newRow("across: the copy cannot be closed")
        << true << QList<Fault>{failing(MoveStep::CloseCopy, EDQUOT)} << QStringList{kept}
        << cannot("close the copy", messageOf(EDQUOT)) << QStringList();
    QTest::newRow("across: another program makes the target first")
        << true << QList<Fault>{acting(MoveStep::Publish, Act::TheirsAtTarget)}
        << QStringList{theirsAtTarget, kept} << cannot("put the copy in place", messageOf(EEXIST))
        << QStringList();
    QTest::newRow("across: the copy cannot be put in place")
        << true << QList<Fault>{failing(MoveStep::Publish, EIO)} << QStringList{kept}
        << cannot("put the copy in place", eio) << QStringList();
    // EINVAL from the rename means that the flag is not known there, and the move turns to a link,
    // which also refuses a name already taken. The EIO of the row before ends the move.
    QTest::newRow("across: no no-replace rename, the copy goes in by a link")
        << true << QList<Fault>{failing(MoveStep::Publish, EINVAL)} << QStringList{moved}
        << QString() << QStringList();
    QTest::newRow("across: no no-replace rename, another program makes the target first")
        << true
        << QList<Fault>{failing(MoveStep::Publish, EINVAL),
                        acting(MoveStep::PublishByLink, Act::TheirsAtTarget)}
        << QStringList{theirsAtTarget, kept}
        << cannot("put the copy in place by a link", messageOf(EEXIST)) << QStringList();
    QTest::newRow("across: the target folder cannot be synced")
        << true << QList<Fault>{failing(MoveStep::SyncTarget, EIO)} << QStringList{kept}
        << cannot("sync the target folder", eio) << QStringList();
    // The name now leads to the other program's file, so the withdrawal must leave it alone. The
    // page is still whole under its old name, and nothing of the copy remains.
    QTest::newRow("across: another program saves over the target, then the sync fails")
        << true
        << QList<Fault>{acting(MoveStep::SyncTarget, Act::TheirsOverTarget),
                        failing(MoveStep::SyncTarget, EIO)}
        << QStringList{theirsAtTarget, kept} << cannot("sync the target folder", eio)
        << QStringList{cannot("withdraw the copy", notTheFile)};
    // The lease is let go while the copies sync, so that the writer waits for
    // no disk: it gets in at once, and the bytes read again show it.
    // The copy then holds the page as it was, maybe its only copy: it is
    // kept under the target's name.
    QTest::newRow("across: the page is rewritten within one tick, same size")
        << true << QList<Fault>{acting(MoveStep::SyncCopy, Act::SourceRewritten)}
        << QStringList{moved, rewritten}
        << cannot("check that the source is unchanged", keptInPlace) << QStringList{keptLeftOver};
    QTest::newRow("across: the page is rewritten within one tick once the copy is synced")
        << true << QList<Fault>{acting(MoveStep::CheckCopy, Act::SourceRewritten)}
        << QStringList{moved, rewritten}
        << cannot("check that the source is unchanged", keptInPlace) << QStringList{keptLeftOver};
    // It is taken again before the claim: a writer still there would go unseen.
    QTest::newRow("across: a program opens the page for writing while the copy syncs")
        << true << QList<Fault>{acting(MoveStep::SyncCopy, Act::WriterOpens)} << QStringList{grown}
        << cannot("lease the source",
                  QStringLiteral("another program has the file open for writing"))
        << QStringList();
    QTest::newRow("across, without a lease: the page is rewritten within one tick, same size")
        << true << QList<Fault>{noLease, acting(MoveStep::SyncCopy, Act::SourceRewritten)}
        << QStringList{moved, rewritten}
        << cannot("check that the source is unchanged", keptInPlace) << QStringList{keptLeftOver};
    // Once the copy is in place, it may be the only copy of the page's old
    // version: both stay.
    QTest::newRow("across: the page grows after it was copied")
        << true << QList<Fault>{acting(MoveStep::SyncTarget, Act::SourceGrows)}
        << QStringList{moved, grown} << cannot("check the claimed source", changed)
        << QStringList{cannot("withdraw the copy", changed)};
    QTest::newRow("across, without a lease: the page grows after it was copied")
        << true << QList<Fault>{noLease, acting(MoveStep::SyncTarget, Act::SourceGrows)}
        << QStringList{moved, grown} << cannot("check the claimed source", changed)
        << QStringList{cannot("withdraw the copy", changed)};
    // By now the lease has been taken again, so the rewriter is held off and the broken lease is
    // what stops the deletion. The next row is the same case without a lease, where the change has
    // to be seen in the file itself. Both keep the copy, which alone has the old contents.
    QTest::newRow("across: the page is rewritten within one tick just before it is claimed")
        << true << QList<Fault>{acting(MoveStep::ClaimSource, Act::SourceRewritten)}
        << QStringList{moved, rewritten} << cannot("check the claimed source", writerCame)
        << QStringList{cannot("withdraw the copy", writerCame)};
    QTest::newRow("across, without a lease: the page is rewritten just before it is claimed")
        << true << QList<Fault>{noLease, acting(MoveStep::ClaimSource, Act::SourceRewritten)}
        << QStringList{moved, rewritten} << cannot("check the claimed source", changed)
        << QStringList{cannot("withdraw the copy", changed)};
    QTest::newRow("across: another program saves under the source name")
        << true << QList<Fault>{acting(MoveStep::ClaimSource, Act::TheirsAtSource)}
        << QStringList{moved, theirsAtSource} << cannot("check the claimed source", notTheFile)
        << QStringList{cannot("withdraw the copy", notTheFile)};
    QTest::newRow("across: another program saves under the source name as the copy is in place")
        << true << QList<Fault>{acting(MoveStep::SyncTarget, Act::TheirsAtSource)}
        << QStringList{moved, theirsAtSource} << cannot("check the claimed source", notTheFile)
        << QStringList{cannot("withdraw the copy", notTheFile)};
    QTest::newRow("across: another program saves under the source name, then the sync fails")
        << true
        << QList<Fault>{acting(MoveStep::SyncTarget, Act::TheirsAtSource),
                        failing(MoveStep::SyncTarget, EIO)}
        << QStringList{moved, theirsAtSource} << cannot("sync the target folder", eio)
        << QStringList{cannot("withdraw the copy", notTheFile)};
    // Another program renamed its file over the page before the copy was put
    // in place: the copy is the old page's only copy, and it goes in place.
    QTest::newRow("across: another program saves under the source name before the copy is put")
        << true << QList<Fault>{acting(MoveStep::CheckSourceUnchanged, Act::TheirsAtSource)}
        << QStringList{moved, theirsAtSource}
        << cannot("check that the source is unchanged", keptInPlace) << QStringList{keptLeftOver};
    // And where the target's name is taken meanwhile, under its working name.
    QTest::newRow("across: the page is replaced before the copy is put, and the target taken")
        << true
        << QList<Fault>{acting(MoveStep::CheckSourceUnchanged, Act::TheirsAtSource),
                        acting(MoveStep::KeepCopy, Act::TheirsAtTarget)}
        << QStringList{theirsAtSource, theirsAtTarget, workingPage}
        << cannot("check that the source is unchanged", keptAside) << QStringList{keptLeftOver};
    QTest::newRow("across: another program saves over the target before the source is claimed")
        << true << QList<Fault>{acting(MoveStep::ClaimSource, Act::TheirsOverTarget)}
        << QStringList{theirsAtTarget, kept} << cannot("check the claimed source", copyReplaced)
        << QStringList{cannot("withdraw the copy", notTheFile)};
    QTest::newRow("across: the source cannot be claimed")
        << true << QList<Fault>{failing(MoveStep::ClaimSource, EACCES)} << QStringList{kept}
        << cannot("claim the source", messageOf(EACCES)) << QStringList();
    QTest::newRow("across: the source cannot be deleted")
        << true << QList<Fault>{failing(MoveStep::DeleteClaim, EPERM)} << QStringList{kept}
        << cannot("delete the claimed source", messageOf(EPERM)) << QStringList();
    QTest::newRow("across: a new page under the source name while it is claimed stays")
        << true << QList<Fault>{acting(MoveStep::DeleteClaim, Act::TheirsAtSource)}
        << QStringList{moved, theirsAtSource} << QString() << QStringList();
    // The new file takes the old name first, then the deletion fails. The page cannot return over
    // that file and stays under its claim, and the copy stays too, since the file under the source
    // name is not the one that was copied. Three files remain, two of them the move's own.
    QTest::newRow("across: the source cannot be deleted nor put back")
        << true
        << QList<Fault>{acting(MoveStep::DeleteClaim, Act::TheirsAtSource),
                        failing(MoveStep::DeleteClaim, EPERM)}
        << QStringList{moved, QStringLiteral("src/.moving-a.htm-XXXXXX page"), theirsAtSource}
        << cannot("delete the claimed source", messageOf(EPERM))
        << QStringList{cannot("put the source back", messageOf(EEXIST)),
                       cannot("withdraw the copy", notTheFile)};

    // These faults belong to new names rather than to steps, so they act wherever a suitable name
    // is made in the whole move.
    const Fault noNoReplace{MoveStep::NewName, Act::NoNoReplaceRename};
    const Fault theirsAtAHiddenSourceName{MoveStep::NewName, Act::TheirsAtAHiddenSourceName};
    const Fault theirsAtAHiddenTargetName{MoveStep::NewName, Act::TheirsAtAHiddenTargetName};
    const QString theirsHiddenInSource = QStringLiteral("src/.moving-a.htm-XXXXXX theirs");
    const QString theirsHiddenInTarget = QStringLiteral("dst/.moving-777.htm-XXXXXX theirs");
    QTest::newRow("across, on file systems without the no-replace rename")
        << true << QList<Fault>{noNoReplace} << QStringList{moved} << QString() << QStringList();
    QTest::newRow("across, without the no-replace rename: another program makes the target first")
        << true << QList<Fault>{noNoReplace, acting(MoveStep::PublishByLink, Act::TheirsAtTarget)}
        << QStringList{theirsAtTarget, kept}
        << cannot("put the copy in place by a link", messageOf(EEXIST)) << QStringList();
    QTest::newRow("across, without the no-replace rename: a file under the claim's name stays")
        << true << QList<Fault>{noNoReplace, theirsAtAHiddenSourceName}
        << QStringList{moved, theirsHiddenInSource} << QString() << QStringList();
    QTest::newRow("across, without the no-replace rename: the source is saved anew")
        << true << QList<Fault>{noNoReplace, acting(MoveStep::ClaimSource, Act::TheirsAtSource)}
        << QStringList{moved, theirsAtSource} << cannot("check the claimed source", notTheFile)
        << QStringList{cannot("withdraw the copy", notTheFile)};
    // The link has already given the copy its proper name, so the move counts as done. The working
    // name is a second name of the same file, and therefore carries the page's label.
    QTest::newRow("across, by a link: the copy's working name cannot be removed")
        << true
        << QList<Fault>{failing(MoveStep::Publish, EINVAL), failing(MoveStep::DropWorkingName, EIO)}
        << QStringList{moved, QStringLiteral("dst/.moving-777.htm-XXXXXX page")} << QString()
        << QStringList{cannot("remove the copy's working name", eio)};
    QTest::newRow("across, without the no-replace rename: the source cannot be deleted")
        << true << QList<Fault>{noNoReplace, failing(MoveStep::DeleteClaim, EPERM)}
        << QStringList{kept} << cannot("delete the claimed source", messageOf(EPERM))
        << QStringList();
    QTest::newRow("across, without the no-replace rename: the target is saved over, sync fails")
        << true
        << QList<Fault>{noNoReplace, acting(MoveStep::SyncTarget, Act::TheirsOverTarget),
                        failing(MoveStep::SyncTarget, EIO)}
        << QStringList{theirsAtTarget, kept} << cannot("sync the target folder", eio)
        << QStringList{cannot("withdraw the copy", notTheFile)};
    QTest::newRow("across: a file under the copy's hidden name stays")
        << true << QList<Fault>{theirsAtAHiddenTargetName}
        << QStringList{moved, theirsHiddenInTarget} << QString() << QStringList();
    QTest::newRow("across: a file under the claim's hidden name stays")
        << true << QList<Fault>{theirsAtAHiddenSourceName}
        << QStringList{moved, theirsHiddenInSource} << QString() << QStringList();
    QTest::newRow("across: a file under the hidden name of the withdrawn copy stays")
        << true << QList<Fault>{failing(MoveStep::SyncTarget, EIO), theirsAtAHiddenTargetName}
        << QStringList{kept, theirsHiddenInTarget} << cannot("sync the target folder", eio)
        << QStringList();
    // Another program saves under the source name while a withdrawal after a
    // failed sync holds the page under its claim: the page stays there.
    QTest::newRow("across: the sync fails, and the claimed page cannot get its name back")
        << true
        << QList<Fault>{failing(MoveStep::SyncTarget, EIO),
                        acting(MoveStep::ProveSource, Act::TheirsAtSource)}
        << QStringList{QStringLiteral("src/.moving-a.htm-XXXXXX page"), theirsAtSource}
        << cannot("sync the target folder", eio)
        << QStringList{cannot("put the source back", messageOf(EEXIST))};
    // A sticky folder lets the move copy a page it may not rename: neither
    // the claim nor the withdrawal can take it, and both copies stay.
    QTest::newRow("across: a sticky source folder, the page claimed by neither step")
        << true
        << QList<Fault>{failing(MoveStep::ClaimSource, EPERM),
                        failing(MoveStep::WithdrawCopy, EPERM)}
        << QStringList{moved, kept} << cannot("claim the source", messageOf(EPERM))
        << QStringList{cannot("withdraw the copy", messageOf(EPERM))};
    QTest::newRow("across: the page grows just before it is claimed")
        << true << QList<Fault>{acting(MoveStep::ClaimSource, Act::SourceGrows)}
        << QStringList{moved, grown} << cannot("check the claimed source", writerCame)
        << QStringList{cannot("withdraw the copy", writerCame)};

    // Within one file system.
    QTest::newRow("within: nothing goes wrong")
        << false << QList<Fault>{} << QStringList{moved} << QString() << QStringList();
    QTest::newRow("within: the rename fails")
        << false << QList<Fault>{failing(MoveStep::Rename, EIO)} << QStringList{kept}
        << cannot("rename", eio) << QStringList();
    QTest::newRow("within: no no-replace rename, the page goes by a link")
        << false << QList<Fault>{failing(MoveStep::Rename, EINVAL)} << QStringList{moved}
        << QString() << QStringList();
    QTest::newRow("within: no no-replace rename, another program makes the target first")
        << false
        << QList<Fault>{failing(MoveStep::Rename, EINVAL),
                        acting(MoveStep::Link, Act::TheirsAtTarget)}
        << QStringList{theirsAtTarget, kept} << cannot("link", messageOf(EEXIST)) << QStringList();
    // A link leaves the page under both names, so the move within one file system must also claim,
    // check and delete the source. That brings the dangers of the copying move with it, and the
    // rows from here on repeat them for the link.
    QTest::newRow("within: no no-replace rename, another program saves under the source name")
        << false
        << QList<Fault>{failing(MoveStep::Rename, EINVAL),
                        acting(MoveStep::ClaimSource, Act::TheirsAtSource)}
        << QStringList{moved, theirsAtSource} << cannot("check the claimed source", notTheFile)
        << QStringList{cannot("withdraw the copy", notTheFile)};
    QTest::newRow("within: no no-replace rename, another program renames its file onto the link")
        << false
        << QList<Fault>{failing(MoveStep::Rename, EINVAL),
                        acting(MoveStep::CheckLink, Act::TheirsOverTarget)}
        << QStringList{theirsAtTarget, kept} << cannot("check the link", copyReplaced)
        << QStringList{cannot("withdraw the copy", notTheFile)};
    QTest::newRow("within: no no-replace rename, the link cannot be checked")
        << false
        << QList<Fault>{failing(MoveStep::Rename, EINVAL), failing(MoveStep::CheckLink, EIO)}
        << QStringList{kept} << cannot("check the link", eio) << QStringList();
    QTest::newRow("within: no no-replace rename, another program saves over the target")
        << false
        << QList<Fault>{failing(MoveStep::Rename, EINVAL),
                        acting(MoveStep::ClaimSource, Act::TheirsOverTarget)}
        << QStringList{theirsAtTarget, kept} << cannot("check the claimed source", copyReplaced)
        << QStringList{cannot("withdraw the copy", notTheFile)};
    QTest::newRow("within, without the no-replace rename: the source is saved anew")
        << false << QList<Fault>{noNoReplace, acting(MoveStep::ClaimSource, Act::TheirsAtSource)}
        << QStringList{moved, theirsAtSource} << cannot("check the claimed source", notTheFile)
        << QStringList{cannot("withdraw the copy", notTheFile)};
    QTest::newRow("within: no no-replace rename, the source cannot be claimed")
        << false
        << QList<Fault>{failing(MoveStep::Rename, EINVAL), failing(MoveStep::ClaimSource, EACCES)}
        << QStringList{kept} << cannot("claim the source", messageOf(EACCES)) << QStringList();
    QTest::newRow("within, on a file system without the no-replace rename")
        << false << QList<Fault>{noNoReplace} << QStringList{moved} << QString() << QStringList();
    QTest::newRow("within, without the no-replace rename: a file under the claim's name stays")
        << false << QList<Fault>{noNoReplace, theirsAtAHiddenSourceName}
        << QStringList{moved, theirsHiddenInSource} << QString() << QStringList();
    QTest::newRow("within, without the no-replace rename: the source cannot be deleted")
        << false << QList<Fault>{noNoReplace, failing(MoveStep::DeleteClaim, EPERM)}
        << QStringList{kept} << cannot("delete the claimed source", messageOf(EPERM))
        << QStringList();
    QTest::newRow("within: no no-replace rename, the source cannot be deleted")
        << false
        << QList<Fault>{failing(MoveStep::Rename, EINVAL), failing(MoveStep::DeleteClaim, EPERM)}
        << QStringList{kept} << cannot("delete the claimed source", messageOf(EPERM))
        << QStringList();
}

void TestMoveSteps::keepsThePromiseAtEveryStep()
{
    QFETCH(bool, across);
    QFETCH(QList<Fault>, faults);
    QFETCH(QStringList, files);
    QFETCH(QString, reason);
    QFETCH(QStringList, leftOvers);
    if (across)
        SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    // The two reasons that contain "for writing" are reported when a lease is refused or broken.
    // Without leases the same faults end differently, so such rows are skipped rather than failed.
    if ((reason + leftOvers.join(QLatin1Char('|'))).contains(QLatin1String("for writing")) &&
        !leasesWork())
        QSKIP("the temporary folder's file system gives no leases");
    MoveScene scene(across, faults);
    const QString moving = QStringLiteral("Moving %1 to %2").arg(scene.from(), scene.to());
    if (!reason.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(moving + QStringLiteral(" failed: ") + reason));
    for (const QString& leftOver : leftOvers)
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(
                                                      moving + QStringLiteral(": ") + leftOver)));
    // An announced message must arrive, and a warning that was not announced fails the test.
    // Together with the calls above this fixes the warnings completely: a move that also complains
    // about something else does not pass.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    const QString outcome = scene.fileThePage();

    // Success only with the page at its new name and nothing left to say.
    const bool pageMoved = reason.isEmpty();
    // Guards the table itself: a row without a reason promises success and must list the page
    // under its new name.
    QVERIFY(!pageMoved || files.contains(QStringLiteral("dst/777.htm page")));
    QCOMPARE(outcome, pageMoved ? QStringLiteral("moving ok") : QStringLiteral("moving FAILED"));
    QCOMPARE(scene.violations(), QStringList());
    // The step blamed in the warning must be the last one taken apart from undoing.
    if (!reason.isEmpty())
        QCOMPARE(lastStepBeforeUndoing(scene.steps()), failedStep(reason));
    files.sort();
    QCOMPARE(scene.layout(), files);
    // Every file of the move's own left standing is told in the log, at
    // once: all but the page under its old name, or its new one once moved.
    int leftStanding = 0;
    for (const QString& file : std::as_const(files)) {
        const bool ours = !file.endsWith(QStringLiteral(" theirs"));
        // Under its old name the page needs no mention, in whatever version it is. Under the new
        // name it needs none only if the move succeeded. In the row where the source can be
        // neither deleted nor put back, the copy and the claim count and the other program's file
        // does not, so two lines must be told.
        const bool pageInPlace = file.startsWith(QStringLiteral("src/a.htm ")) ||
                                 (pageMoved && file == QStringLiteral("dst/777.htm page"));
        if (!ours || pageInPlace)
            continue;
        ++leftStanding;
        QVERIFY2(scene.tells(file), qPrintable(file + QStringLiteral(" untold: ") +
                                               scene.told().join(QLatin1Char('|'))));
    }
    // Each listed file has been found in some line above; the equal count also rules out lines
    // about files that are not there.
    QCOMPARE(scene.told().size(), leftStanding);
}

void TestMoveSteps::takesItsStepsInOrder_data()
{
    QTest::addColumn<bool>("across");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<QList<MoveStep>>("steps");

    using enum MoveStep;
    // The order carries the guarantees. Times are set after the last block, because writing would
    // change them again; the copy is synced and checked before it gets its name; and the source is
    // compared once more as the last step before that.
    const QList<MoveStep> copy{
        OpenSource, LeaseSource,    CheckSourceFolder, CreateCopy,          WriteCopy,
        WriteCopy,  KeepAttributes, KeepOwner,         KeepModeAndTimes,    SyncCopy,
        SyncCopies, CheckCopy,      CloseCopy,         CheckSourceUnchanged};
    // The source is first moved to a hidden name, then checked, then deleted. What is deleted is
    // thus the file that was checked, not one that another program saves under the old name in
    // between.
    const QList<MoveStep> takeAway{ClaimSource, CheckClaim, DeleteClaim};
    // Across file systems the lease let go for the syncs is taken again first.
    const QList<MoveStep> leasedTakeAway = QList<MoveStep>{LeaseSource} + takeAway;
    QTest::newRow("within one file system") << false << QList<Fault>{} << QList<MoveStep>{Rename};
    QTest::newRow("within, by a link")
        << false << QList<Fault>{failing(Rename, EINVAL)}
        << QList<MoveStep>{Rename, Link, CheckLink, ClaimSource, CheckClaim, DeleteClaim};
    // A plain rename is tried first here too and fails because the folders lie on different file
    // systems. The list has 1 + 14 + 2 + 4 = 21 steps.
    QTest::newRow("across file systems")
        << true << QList<Fault>{}
        << QList<MoveStep>{Rename} + copy + QList<MoveStep>{Publish, SyncTarget} + leasedTakeAway;
    // A link gives the copy a second name, so DropWorkingName has to follow before the folder is
    // synced.
    QTest::newRow("across, by a link")
        << true << QList<Fault>{failing(Publish, EINVAL)}
        << QList<MoveStep>{Rename} + copy +
               QList<MoveStep>{Publish, PublishByLink, DropWorkingName, SyncTarget} +
               leasedTakeAway;
}

void TestMoveSteps::takesItsStepsInOrder()
{
    QFETCH(bool, across);
    QFETCH(QList<Fault>, faults);
    QFETCH(QList<MoveStep>, steps);
    if (across)
        SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    MoveScene scene(across, faults);
    // Nothing is announced beforehand, so even a move that succeeds with a warning fails here.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QCOMPARE(scene.fileThePage(), QStringLiteral("moving ok"));
    QCOMPARE(scene.steps(), steps);
    QCOMPARE(scene.violations(), QStringList());
    QCOMPARE(scene.layout(), QStringList{QStringLiteral("dst/777.htm page")});
}

// A copy that would have to be withdrawn again is never made: another
// program could take it for the page meanwhile.
void TestMoveSteps::refusesASourceThatCannotBeDeletedBeforeCopying()
{
    SKIP_UNLESS_MOUNTS_WORK();
    MoveScene scene(true, {});
    // Mounted after the scene has written its page and dated it back, which a read-only folder
    // would refuse. Being declared later, the mount is also taken away first, before the scene
    // removes its folders.
    const ScratchMount readOnly = ScratchMount::readOnlyView(scene.source().path());
    SKIP_UNLESS_MOUNTED(readOnly);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Moving %1 to %2 failed: cannot check that the "
                                                   "source can be deleted: %3")
                                        .arg(scene.from(), scene.to(), messageOf(EROFS))));
    QCOMPARE(scene.fileThePage(), QStringLiteral("moving FAILED"));
    // The list ends before CreateCopy, which proves that no copy was begun. The extra parentheses
    // keep the macro from splitting the list at its commas.
    QCOMPARE(scene.steps(), (QList<MoveStep>{MoveStep::Rename, MoveStep::OpenSource,
                                             MoveStep::LeaseSource, MoveStep::CheckSourceFolder}));
    QCOMPARE(scene.layout(), QStringList{QStringLiteral("src/a.htm page")});
}

namespace {

// A small ext4 on a loop device, mounted on a folder for one test: ext4 gives
// a freed inode number to the next new file at once. Needs root and the
// e2fsprogs; mounted() says whether it worked.
class Ext4Mount {
public:
    Ext4Mount()
    {
        m_image.write(QStringLiteral("ext4.img"), QByteArray());
        m_image.makeFolder(QStringLiteral("mounted"));
        const QString image = m_image.path(QStringLiteral("ext4.img"));
        // The conditions run in order and stop at the first failure. The image is stretched to 16
        // << 20 = 16777216 bytes before it is formatted, and -F is needed because mkfs.ext4 is
        // given a plain file instead of a device. A tool that is not installed counts as a failure
        // too, and mounted() stays false.
        if (!whyMountsAreRefused().isEmpty() ||
            ::truncate(encodeFileName(image).constData(), 16 << 20) != 0 ||
            QProcess::execute(QStringLiteral("mkfs.ext4"),
                              {QStringLiteral("-q"), QStringLiteral("-F"), image}) != 0 ||
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-o"), QStringLiteral("loop"), image, folder()}) != 0)
            return;
        m_mounted = true;
    }
    // A copy would unmount the same folder a second time.
    Ext4Mount(const Ext4Mount&) = delete;
    Ext4Mount& operator=(const Ext4Mount&) = delete;
    // The unmounting comes before m_image is destroyed, so its folder can be removed. MNT_DETACH
    // takes the mount off the tree even if some descriptor in it is still open.
    ~Ext4Mount()
    {
        if (m_mounted)
            ::umount2(encodeFileName(folder()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString folder() const { return m_image.path(QStringLiteral("mounted")); }

private:
    TestFolder m_image;
    bool m_mounted = false;
};

} // namespace

// Another program deletes the copy in place and saves its own file there,
// which ext4 gives the copy's inode number if the copy is gone from every
// descriptor; then a failed step withdraws the copy. The move holds the copy
// open, so that the newcomer is told apart and kept.
void TestMoveSteps::neverDeletesAFileThatTookTheCopysInode()
{
    SKIP_UNLESS_MOUNTS_WORK();
    const TestFolder source;
    const Ext4Mount destination;
    if (!destination.mounted())
        QSKIP("no ext4 on a loop device here");
    source.write(QStringLiteral("a.htm"), theirs + "the page");
    const QString from = source.path(QStringLiteral("a.htm"));
    const QString to = composePath(destination.folder(), QStringLiteral("1.htm"));
    const QByteArray target = encodeFileName(to);
    // Strikes once the copy is in place and before the source is claimed, then reports an
    // input/output error, so that the move has to withdraw a copy that is no longer there.
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        if (step != MoveStep::SyncTarget)
            return std::error_code();
        if (::unlink(target.constData()) != 0)
            qFatal("cannot delete the copy: %s", std::strerror(errno));
        // O_EXCL makes sure that a new file is created. Had the move closed the copy, the file
        // could get the same device and inode numbers, and comparing those would take it for the
        // copy and delete it.
        const UniqueFd made(
            ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!made.isOpen() ||
            ::write(made.get(), theirs.constData(), size_t(theirs.size())) != theirs.size())
            qFatal("cannot save another file: %s", std::strerror(errno));
        return std::make_error_code(std::errc::io_error);
    });
    const QString moving = QStringLiteral("Moving %1 to %2").arg(from, to);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(moving +
                                    QStringLiteral(" failed: cannot sync the target folder: ") +
                                    messageOf(EIO)));
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QLatin1Char('^') +
                           QRegularExpression::escape(
                               moving + QStringLiteral(": cannot withdraw the copy: the file under "
                                                       "the name is not the file copied"))));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    // A true result stands for a move that failed, in keeping with the warnings announced above.
    // After it, the other program's file must be untouched at the target and the page whole at the
    // source.
    QVERIFY(moveFile(from, to));
    QCOMPARE(TestFolder::read(to), theirs);
    QCOMPARE(source.contents(QStringLiteral("a.htm")), theirs + "the page");
}

QTEST_APPLESS_MAIN(TestMoveSteps)
#include "tst_movesteps.moc"
