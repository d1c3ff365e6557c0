#include "FileCensus.h"
#include "FilingBatch.h"
#include "ScratchMount.h"
#include "TestFolder.h"
#include "pages/PageAnalysis.h"
#include "platform/FileMove.h"
#include "platform/MoveSteps.h"
#include "platform/posix/UniqueFd.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace {

// What another program, or the system, does at one step of a move.
enum class Act {
    Fail,             // the step fails with the fault's error
    TheirsAtSource,   // another program saves its file under the source name
    TheirsAtTarget,   // another program creates its file under the target name
    TheirsOverTarget, // another program saves its file over the target name
    SourceRewritten,  // the page is rewritten in place: same size, same modification time
    SourceGrows,      // the page is appended to
    CopyCut,          // the working copy loses its second half
    // At every new name a step makes:
    NoNoReplaceRename,         // the file system refuses the no-replace rename
    TheirsAtAHiddenSourceName, // another program makes a file there first, once
    TheirsAtAHiddenTargetName,
};

struct Fault {
    MoveStep step;
    Act act;
    int error = 0;      // for Act::Fail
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

QString messageOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

const QByteArray theirs("another program's own file, saved just now\r\n");

} // namespace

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
    MoveScene(bool acrossFileSystems, QList<Fault> faults)
        : m_acrossFileSystems(acrossFileSystems),
          m_destination(acrossFileSystems
                            ? static_cast<const TestFolder&>(m_otherFileSystem.emplace())
                            : m_sameFileSystem.emplace()),
          m_page(savedPage(QStringLiteral("a.htm"), QStringLiteral("777.htm"), (1 << 20) + 50000)),
          m_faults(std::move(faults))
    {
        m_source.write(m_page.file, m_page.bytes);
        m_labels.insert(FileCensus::hashOf(m_page.bytes), QStringLiteral("page"));
        m_labels.insert(FileCensus::hashOf(theirs), QStringLiteral("theirs"));
        m_labels.insert(FileCensus::hashOf(rewritten()), QStringLiteral("rewritten"));
        m_labels.insert(FileCensus::hashOf(grown()), QStringLiteral("grown"));
    }

    QString from() const { return m_source.path(m_page.file); }
    QString to() const { return m_destination.path(m_page.digitalName); }

    // Files the row's file analysis with moving chosen, as "Анализ" does, and
    // hands back its moving line's words, without the reason.
    QString fileThePage()
    {
        const MoveStepFaults faults(
            [this](MoveStep step, const NewNamePaths& paths) { return before(step, paths); });
        PageFilingChoice choice = renameAndMove(m_source.path(), m_destination.path());
        choice.renameToDigitalName = false;
        QStringList log;
        AnalysePage(PlanPageFiling(choice), m_page.file,
                    [&log](const QString& line) { log << line; });
        // The move's promise is what these cases test; its reasons have tests of their own.
        return log.size() == 4 ? log.last().section(QStringLiteral(": "), 0, 0)
                               : log.join(QLatin1Char('|'));
    }

    // Both folders as "src/name label" or "dst/name label", hidden names with
    // their random end as XXXXXX.
    QStringList layout() const
    {
        static const QRegularExpression random(QStringLiteral("-[A-Za-z0-9]{6}$"));
        const FileCensus census = this->census();
        QStringList files;
        for (const QString& name : census.names())
            files << QString(name).replace(random, QStringLiteral("-XXXXXX")) + QLatin1Char(' ') +
                         m_labels.value(census.hashAt(name), QStringLiteral("<unknown bytes>"));
        return files;
    }

    const QList<MoveStep>& steps() const { return m_steps; }
    const QStringList& violations() const { return m_violations; }
    const TestFolder& source() const { return m_source; }

private:
    QByteArray rewritten() const { return QByteArray(m_page.bytes).replace(0, 6, "<HTML>"); }
    QByteArray grown() const { return m_page.bytes + "<p>one more message</p>\r\n"; }

    FileCensus census() const
    {
        return FileCensus()
            .add(QStringLiteral("src"), m_source.path())
            .add(QStringLiteral("dst"), m_destination.path());
    }

    std::error_code before(MoveStep step, const NewNamePaths& paths)
    {
        // The new names within the steps are not steps of their own.
        if (step == MoveStep::NewName)
            return beforeNewName(paths);
        m_steps << step;
        checkPromise(step);
        std::error_code error;
        for (const Fault& fault : std::as_const(m_faults)) {
            if (fault.step != step || fault.occurrence != m_steps.count(step))
                continue;
            if (fault.act == Act::Fail)
                error = std::error_code(fault.error, std::system_category());
            else
                act(fault.act);
        }
        return error;
    }

    std::error_code beforeNewName(const NewNamePaths& paths)
    {
        const QByteArray sourceFolder = encodeFileName(m_source.path()) + '/';
        const bool inSource = paths.to.startsWith(sourceFolder);
        // A file system checks the flag only for a rename within itself.
        const bool rename = !paths.from.isEmpty();
        const bool crossesFileSystems =
            m_acrossFileSystems && paths.from.startsWith(sourceFolder) != inSource;
        std::error_code error;
        for (const Fault& fault : std::as_const(m_faults)) {
            if (fault.step != MoveStep::NewName)
                continue;
            const bool hidden = paths.to.contains(QByteArrayView("/.moving-"));
            if (!m_theirsMade && hidden &&
                ((fault.act == Act::TheirsAtAHiddenSourceName && inSource) ||
                 (fault.act == Act::TheirsAtAHiddenTargetName && !inSource))) {
                makeTheirs(paths.to.toByteArray());
                m_theirsMade = true;
            }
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
        const QByteArray atOldName = TestFolder::read(from());
        const QByteArray atNewName = TestFolder::read(to());
        if (!m_pageChangedByItsOwner && atOldName != m_page.bytes && atNewName != m_page.bytes)
            m_violations << QStringLiteral("the page is under neither name") + at;
        if (m_theirsMade && !anyFileHolds(theirs))
            m_violations << QStringLiteral("the other program's file is gone") + at;
        if (atNewName != QByteArrayLiteral("<missing>") &&
            !m_labels.contains(FileCensus::hashOf(atNewName)))
            m_violations << QStringLiteral("the target holds a part of a file") + at;
    }

    bool anyFileHolds(const QByteArray& bytes) const
    {
        for (const TestFolder* folder : {&m_source, &m_destination}) {
            QDirIterator files(folder->path(), QDir::Files | QDir::Hidden);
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
        const bool pageAtSource = TestFolder::read(from()) == m_page.bytes;
        switch (act) {
        case Act::Fail:
        case Act::NoNoReplaceRename:
        case Act::TheirsAtAHiddenSourceName:
        case Act::TheirsAtAHiddenTargetName:
            break;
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
        case Act::TheirsOverTarget: {
            m_destination.write(QStringLiteral("~777.htm"), theirs);
            QVERIFY(
                ::rename(encodeFileName(m_destination.path(QStringLiteral("~777.htm"))).constData(),
                         target.constData()) == 0);
            m_theirsMade = true;
            break;
        }
        case Act::SourceRewritten: {
            const struct stat before = statusOf(from());
            const UniqueFd page(::open(source.constData(), O_WRONLY | O_CLOEXEC));
            QVERIFY(page.isOpen());
            QCOMPARE(::pwrite(page.get(), "<HTML>", 6, 0), ssize_t(6));
            // Within the same tick of the clock: only the change time tells.
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            QVERIFY(::futimens(page.get(), times) == 0);
            m_pageChangedByItsOwner = true;
            break;
        }
        case Act::SourceGrows: {
            const QByteArray more = grown().mid(m_page.bytes.size());
            const UniqueFd page(::open(source.constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
            QVERIFY(page.isOpen());
            QCOMPARE(::write(page.get(), more.constData(), size_t(more.size())),
                     ssize_t(more.size()));
            m_pageChangedByItsOwner = true;
            break;
        }
        case Act::CopyCut: {
            const QStringList working =
                QDir(m_destination.path())
                    .entryList({QStringLiteral(".moving-*")}, QDir::Files | QDir::Hidden);
            QCOMPARE(working.size(), 1);
            QVERIFY(::truncate(encodeFileName(m_destination.path(working[0])).constData(),
                               m_page.bytes.size() / 2) == 0);
            break;
        }
        }
    }

    const bool m_acrossFileSystems;
    const TestFolder m_source;
    std::optional<TestFolder> m_sameFileSystem;
    std::optional<ScratchFolder> m_otherFileSystem;
    const TestFolder& m_destination;
    const SavedPage m_page;
    const QList<Fault> m_faults;
    QHash<QByteArray, QString> m_labels; // the known files' hashes and names
    QList<MoveStep> m_steps;
    QStringList m_violations;
    bool m_pageChangedByItsOwner = false;
    bool m_theirsMade = false;
};

// The step a failure's reason names.
std::optional<MoveStep> failedStep(const QString& reason)
{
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
    while (!steps.isEmpty() &&
           (steps.last() == MoveStep::PutBackSource || steps.last() == MoveStep::WithdrawCopy))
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
};

void TestMoveSteps::initTestCase()
{
    whyMountsAreRefused(); // before anything runs, so that mounts stay private
}

void TestMoveSteps::keepsThePromiseAtEveryStep_data()
{
    QTest::addColumn<bool>("across");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<QStringList>("files");     // afterwards
    QTest::addColumn<QString>("reason");        // what the failure's warning says
    QTest::addColumn<QStringList>("leftOvers"); // what other warnings say

    const QString moved = QStringLiteral("dst/777.htm page");
    const QString kept = QStringLiteral("src/a.htm page");
    const QString theirsAtSource = QStringLiteral("src/a.htm theirs");
    const QString theirsAtTarget = QStringLiteral("dst/777.htm theirs");
    const auto cannot = [](const char* step, const QString& why) {
        return QStringLiteral("cannot %1: %2").arg(QLatin1String(step), why);
    };
    const QString eio = messageOf(EIO);
    const QString notTheFile = QStringLiteral("the file under the name is not the file copied");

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
    QTest::newRow("across: the page grows while it is copied")
        << true << QList<Fault>{acting(MoveStep::WriteCopy, Act::SourceGrows)}
        << QStringList{QStringLiteral("src/a.htm grown")}
        << cannot("check the copy's length",
                  QStringLiteral("the copy's length differs from the file's"))
        << QStringList();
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
    QTest::newRow("across: another program saves over the target, then the sync fails")
        << true
        << QList<Fault>{acting(MoveStep::SyncTarget, Act::TheirsOverTarget),
                        failing(MoveStep::SyncTarget, EIO)}
        << QStringList{theirsAtTarget, kept} << cannot("sync the target folder", eio)
        << QStringList{cannot("withdraw the copy", notTheFile)};
    QTest::newRow("across: the page is rewritten within one tick, same size")
        << true << QList<Fault>{acting(MoveStep::SyncCopy, Act::SourceRewritten)}
        << QStringList{QStringLiteral("src/a.htm rewritten")}
        << cannot("check that the source is unchanged",
                  QStringLiteral("the file changed while it was copied"))
        << QStringList();
    QTest::newRow("across: the page grows after it was copied")
        << true << QList<Fault>{acting(MoveStep::SyncTarget, Act::SourceGrows)}
        << QStringList{QStringLiteral("src/a.htm grown")}
        << cannot("check that the source is unchanged",
                  QStringLiteral("the file changed while it was copied"))
        << QStringList();
    QTest::newRow("across: another program saves under the source name")
        << true << QList<Fault>{acting(MoveStep::ClaimSource, Act::TheirsAtSource)}
        << QStringList{theirsAtSource} << cannot("check the claimed source", notTheFile)
        << QStringList();
    QTest::newRow("across: the source cannot be claimed")
        << true << QList<Fault>{failing(MoveStep::ClaimSource, EACCES)} << QStringList{kept}
        << cannot("claim the source", messageOf(EACCES)) << QStringList();
    QTest::newRow("across: the source cannot be deleted")
        << true << QList<Fault>{failing(MoveStep::DeleteClaim, EPERM)} << QStringList{kept}
        << cannot("delete the claimed source", messageOf(EPERM)) << QStringList();
    QTest::newRow("across: a new page under the source name while it is claimed stays")
        << true << QList<Fault>{acting(MoveStep::DeleteClaim, Act::TheirsAtSource)}
        << QStringList{moved, theirsAtSource} << QString() << QStringList();
    QTest::newRow("across: the source cannot be deleted nor put back")
        << true
        << QList<Fault>{acting(MoveStep::DeleteClaim, Act::TheirsAtSource),
                        failing(MoveStep::DeleteClaim, EPERM)}
        << QStringList{moved, QStringLiteral("src/.moving-a.htm-XXXXXX page"), theirsAtSource}
        << cannot("delete the claimed source", messageOf(EPERM))
        << QStringList{cannot("put the source back", messageOf(EEXIST))};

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
        << QStringList{theirsAtSource} << cannot("check the claimed source", notTheFile)
        << QStringList();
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
    QTest::newRow("across: the page grows just before it is claimed")
        << true << QList<Fault>{acting(MoveStep::ClaimSource, Act::SourceGrows)}
        << QStringList{QStringLiteral("src/a.htm grown")}
        << cannot("check the claimed source", notTheFile) << QStringList();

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
    QTest::newRow("within: no no-replace rename, another program saves under the source name")
        << false
        << QList<Fault>{failing(MoveStep::Rename, EINVAL),
                        acting(MoveStep::ClaimSource, Act::TheirsAtSource)}
        << QStringList{theirsAtSource} << cannot("check the claimed source", notTheFile)
        << QStringList();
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
        SKIP_UNLESS_MOUNTS_WORK();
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
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    const QString outcome = scene.fileThePage();

    const bool pageMoved = files.contains(QStringLiteral("dst/777.htm page")) &&
                           !files.contains(QStringLiteral("src/.moving-a.htm-XXXXXX page"));
    QCOMPARE(outcome, pageMoved ? QStringLiteral("moving ok") : QStringLiteral("moving FAILED"));
    QCOMPARE(scene.violations(), QStringList());
    if (!reason.isEmpty())
        QCOMPARE(lastStepBeforeUndoing(scene.steps()), failedStep(reason));
    files.sort();
    QCOMPARE(scene.layout(), files);
}

void TestMoveSteps::takesItsStepsInOrder_data()
{
    QTest::addColumn<bool>("across");
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<QList<MoveStep>>("steps");

    using enum MoveStep;
    const QList<MoveStep> copy{OpenSource, CheckSourceFolder, CreateCopy, WriteCopy,
                               WriteCopy,  WriteCopy,         KeepOwner,  KeepModeAndTimes,
                               SyncCopy,   CheckCopy,         CloseCopy};
    const QList<MoveStep> takeAway{CheckSourceUnchanged, ClaimSource, CheckClaim, DeleteClaim};
    QTest::newRow("within one file system") << false << QList<Fault>{} << QList<MoveStep>{Rename};
    QTest::newRow("within, by a link")
        << false << QList<Fault>{failing(Rename, EINVAL)}
        << QList<MoveStep>{Rename, Link, ClaimSource, CheckClaim, DeleteClaim};
    QTest::newRow("across file systems")
        << true << QList<Fault>{}
        << QList<MoveStep>{Rename} + copy + QList<MoveStep>{Publish, SyncTarget} + takeAway;
    QTest::newRow("across, by a link")
        << true << QList<Fault>{failing(Publish, EINVAL)}
        << QList<MoveStep>{Rename} + copy + QList<MoveStep>{Publish, PublishByLink, SyncTarget} +
               takeAway;
}

void TestMoveSteps::takesItsStepsInOrder()
{
    QFETCH(bool, across);
    QFETCH(QList<Fault>, faults);
    QFETCH(QList<MoveStep>, steps);
    if (across)
        SKIP_UNLESS_MOUNTS_WORK();
    MoveScene scene(across, faults);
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
    const ScratchMount readOnly = ScratchMount::readOnlyView(scene.source().path());
    SKIP_UNLESS_MOUNTED(readOnly);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Moving %1 to %2 failed: cannot check that the "
                                                   "source can be deleted: %3")
                                        .arg(scene.from(), scene.to(), messageOf(EROFS))));
    QCOMPARE(scene.fileThePage(), QStringLiteral("moving FAILED"));
    QCOMPARE(scene.steps(), (QList<MoveStep>{MoveStep::Rename, MoveStep::OpenSource,
                                             MoveStep::CheckSourceFolder}));
    QCOMPARE(scene.layout(), QStringList{QStringLiteral("src/a.htm page")});
}

QTEST_APPLESS_MAIN(TestMoveSteps)
#include "tst_movesteps.moc"
