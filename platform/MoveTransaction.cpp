#include "MoveTransaction.h"

#include "ChangeTimeGranule.h"
#include "ErrorText.h"
#include "FilesLog.h"
#include "RenameFlags.h"

#include <cstdlib>

namespace {

QString messageOf(const std::error_code& error)
{
    return errorText(error);
}

// A rename of the move that the file system refused only for its no-replace
// flag: the move then goes by a second name.
bool renameRefusedItsFlag(const std::error_code& error)
{
    return renamesTakeFlags() && renameFlagRefused(error);
}

} // namespace

void FingerprintMaker::add(qint64 at, QByteArrayView bytes)
{
    if (at != m_next) // after a hole
        m_digest.add(QByteArrayView(reinterpret_cast<const char*>(&at), sizeof at));
    m_digest.add(bytes);
    m_next = at + bytes.size();
}

Fingerprint FingerprintMaker::result(qint64 length) const
{
    return {m_digest.result(), length};
}

void reportMoveLeftOver(const QString& from, const QString& to, MoveStep step,
                        const std::error_code& error, const QString& left)
{
    qCWarning(filesLog).noquote() << QStringLiteral("Moving %1 to %2: cannot %3: %4; %5")
                                         .arg(from, to, QLatin1String(describe(step)),
                                              messageOf(error), left);
}

MoveTransaction::MoveTransaction(MoveCalls& calls, const QString& from, const QString& to)
    : m_calls(calls), m_from(from), m_to(to)
{}

void MoveTransaction::write(bool knownAcross)
{
    if (knownAcross) {
        writeAcross();
        return;
    }
    const std::error_code renamed = attempt(
        MoveStep::Rename, [&] { return m_calls.nameTarget(MovingFile::Source, NameBy::Rename); });
    if (!renamed) {
        m_state = State::Moved;
    } else if (renamed == std::errc::cross_device_link) {
        writeAcross();
    } else if (renameRefusedItsFlag(renamed)) {
        if (moveByLink())
            m_state = State::Moved;
    } else {
        failed(MoveStep::Rename, renamed);
    }
}

void MoveTransaction::writeAcross()
{
    m_acrossFileSystems = true;
    if (writeAcrossFileSystems())
        m_state = State::Written;
    else
        discardCopy();
}

void MoveTransaction::sync()
{
    if (m_state != State::Written)
        return;
    if (succeed(MoveStep::SyncCopy, [&] { return m_calls.sync(MoveSync::Copy); }))
        m_state = State::Synced;
    else
        discardCopy();
}

void MoveTransaction::place()
{
    if (!synced())
        return;
    const bool inPlace =
        succeed(MoveStep::CheckCopy,
                [&] {
                    qint64 length = -1;
                    if (const std::error_code error = m_calls.copyLength(length))
                        return error;
                    return m_copied.length == m_source.size && length == m_source.size
                               ? std::error_code()
                               : std::error_code(MoveError::CopyLengthDiffers);
                }) &&
        succeed(MoveStep::CloseCopy, [&] { return m_calls.closeCopy(); }) &&
        succeed(MoveStep::CheckSourceUnchanged, [&] { return checkSourceUnchanged(); }) &&
        publish();
    if (inPlace)
        m_state = State::Placed;
    else
        discardCopy();
}

std::error_code MoveTransaction::syncCopiesTogether()
{
    return attempt(MoveStep::SyncCopies,
                   [&] { return m_calls.sync(MoveSync::CopiesOnFileSystem); });
}

void MoveTransaction::copiesSynced(const std::error_code& error)
{
    if (synced() && error) {
        failed(MoveStep::SyncCopies, error);
        discardCopy();
    }
}

std::error_code MoveTransaction::syncTargetFolder()
{
    return attempt(MoveStep::SyncTarget, [&] { return m_calls.sync(MoveSync::TargetFolder); });
}

void MoveTransaction::targetFolderSynced(const std::error_code& error)
{
    if (!placed())
        return;
    if (error) {
        failed(MoveStep::SyncTarget, error);
        withdrawCopy();
    }
}

void MoveTransaction::takeAway()
{
    if (!placed())
        return;
    if (m_lease == Lease::LetGo && !leaseAgain()) {
        withdrawCopy();
        return;
    }
    if (takeSourceAway())
        m_state = State::Moved;
    else
        withdrawCopy();
    // The source folder is not synced: the copy is already on disk, so a
    // crash can at worst bring the claimed file back beside it, a duplicate,
    // and that sync would double the cost of the move.
}

void MoveTransaction::letLeaseGo()
{
    if (!pending() || m_lease != Lease::Held || m_state == State::Moved)
        return;
    // A lease broken by now stays broken after its release, and the move
    // fails where it is placed, before any stamp is asked.
    ChangeStamp stamp;
    // Asked of the clock that writes change times: any write from now on is
    // sure to give the source a later one, however coarse its file system's.
    const bool stamped = !m_calls.sourceChangeStamp(stamp) && stamp.clock &&
                         laterWritesShow(stamp.changed, *stamp.clock);
    m_calls.releaseLease();
    m_lease = Lease::LetGo;
    if (stamped)
        m_stampAtRelease = stamp;
}

// Whether no program has written the source since its lease was let go: its
// change time would have moved on. Only then may its bytes go unread.
bool MoveTransaction::stampStillHolds()
{
    ChangeStamp now;
    return m_stampAtRelease && !m_calls.sourceChangeStamp(now) && now == *m_stampAtRelease;
}

// A writer who came while the lease was let go and still has the page open
// would go unseen from here on.
bool MoveTransaction::leaseAgain()
{
    return succeed(MoveStep::LeaseSource, [&] {
        const std::error_code taken = m_calls.leaseSource();
        if (taken == std::errc::resource_unavailable_try_again)
            return std::error_code(MoveError::SourceOpenForWriting);
        // From here the lease shows any writer; before, the change time.
        if (!taken)
            m_lease = stampStillHolds() ? Lease::TakenAgainUnwritten : Lease::TakenAgain;
        return taken;
    });
}

void MoveTransaction::letWriterIn()
{
    if (!pending() || !leaseShowsWriters() || m_state == State::Moved)
        return;
    const std::error_code broken = m_calls.leaseStillHeld();
    if (!broken)
        return;
    if (m_state == State::Placed) {
        failed(MoveStep::CheckClaim, broken);
        withdrawCopy();
    } else {
        failed(MoveStep::CheckSourceUnchanged, broken);
        discardCopy();
    }
}

std::error_code MoveTransaction::finish()
{
    if (m_state == State::Moved)
        return {};
    if (m_state != State::Failed) // a phase left out: the move never got to its end
        failed(MoveStep::ClaimSource, std::make_error_code(std::errc::operation_canceled));
    reportFailure();
    return m_failure.error;
}

std::error_code MoveTransaction::attempt(MoveStep step,
                                         const std::function<std::error_code()>& action)
{
    if (const std::error_code injected = MoveStepFaults::before(step))
        return injected;
    return action();
}

bool MoveTransaction::failed(MoveStep step, const std::error_code& error)
{
    // A writer that broke the lease gets in at once, not when undoing ends.
    if (error == MoveError::SourceOpenedForWriting)
        m_calls.releaseLease();
    if (m_state != State::Failed) {
        m_failure = Failure{step, error};
        m_state = State::Failed;
    }
    return false;
}

bool MoveTransaction::succeed(MoveStep step, const std::function<std::error_code()>& action)
{
    const std::error_code error = attempt(step, action);
    return !error || failed(step, error);
}

void MoveTransaction::reportLeftOver(MoveStep step, const std::error_code& error,
                                     const QString& left)
{
    reportMoveLeftOver(m_from, m_to, step, error, left);
}

void MoveTransaction::reportLeftOver(MoveStep step, const std::error_code& error, MoveLeftOver left)
{
    reportMoveLeftOver(m_from, m_to, step, error, left.path + QStringLiteral(" stays"));
    m_leftOvers.push_back(std::move(left));
}

std::vector<MoveLeftOver> MoveTransaction::leftOvers() const
{
    std::vector<MoveLeftOver> all = m_leftOvers;
    all.insert(all.end(), m_calls.leftBehind().begin(), m_calls.leftBehind().end());
    return all;
}

void MoveTransaction::reportFailure() const
{
    // A folder onto another file system is its caller's to move as a tree.
    const bool folderAcross =
        m_failure.step == MoveStep::OpenSource && m_failure.error == std::errc::cross_device_link;
    if (m_state == State::Failed && !folderAcross)
        qCWarning(filesLog).noquote()
            << QStringLiteral("Moving %1 to %2 failed: cannot %3: %4")
                   .arg(m_from, m_to, QLatin1String(describe(m_failure.step)),
                        messageOf(m_failure.error));
}

// Within one file system where the no-replace rename is refused: the target
// becomes a second name of the file, then the old name goes.
bool MoveTransaction::moveByLink()
{
    if (!succeed(MoveStep::Link,
                 [&] { return m_calls.nameTarget(MovingFile::Source, NameBy::Link); }))
        return false;
    if (!succeed(MoveStep::CheckLink, [&] { return copyStillAtTarget(); }) || !takeSourceAway()) {
        withdrawCopy();
        return false;
    }
    return true;
}

// Up to the copy written and its attributes kept; its sync comes with the
// group's.
bool MoveTransaction::writeAcrossFileSystems()
{
    return succeed(MoveStep::OpenSource, [&] { return m_calls.openSource(m_source); }) &&
           leaseSource() &&
           succeed(MoveStep::CheckSourceFolder, [&] { return m_calls.checkSourceFolder(); }) &&
           writeCopy();
}

// Without a lease, a program still writing the page would go unseen from
// the last check of its bytes on, and what it wrote would go with the
// deleted source; a page written only moments ago is taken for such a one.
bool MoveTransaction::leaseSource()
{
    const std::error_code error = attempt(MoveStep::LeaseSource, [&] {
        const std::error_code taken = m_calls.leaseSource();
        m_lease = taken ? Lease::None : Lease::Held;
        return taken;
    });
    if (!error)
        return true;
    if (error == std::errc::resource_unavailable_try_again)
        return failed(MoveStep::LeaseSource, MoveError::SourceOpenForWriting);
    qCInfo(filesLog).noquote()
        << QStringLiteral("Moving %1 to %2: cannot %3: %4; only its bytes and age are checked")
               .arg(m_from, m_to, QLatin1String(describe(MoveStep::LeaseSource)), messageOf(error));
    const auto age = std::chrono::system_clock::now() - m_source.written;
    // A clock set back, here or on a file server, makes the age negative.
    if (age < settleTime && age > -settleTime)
        return failed(MoveStep::LeaseSource, MoveError::SourceMayBeWritten);
    return true;
}

bool MoveTransaction::writeCopy()
{
    if (!succeed(MoveStep::CreateCopy, [&] { return m_calls.createCopy(m_copyFileSystem); }) ||
        !copyContents())
        return false;
    // An attribute the target's file system refuses is told and left out: a
    // page is worth moving without the address its browser noted.
    if (const std::error_code error = attempt(
            MoveStep::KeepAttributes, [&] { return m_calls.keep(KeptOfSource::Attributes); }))
        reportLeftOver(MoveStep::KeepAttributes, error,
                       QStringLiteral("the copy goes without them"));
    if (const std::error_code error =
            attempt(MoveStep::KeepOwner, [&] { return m_calls.keep(KeptOfSource::Owner); }))
        qCInfo(filesLog).noquote()
            << QStringLiteral("Moving %1 to %2: cannot %3: %4; the copy has no set-user "
                              "and set-group bits")
                   .arg(m_from, m_to, QLatin1String(describe(MoveStep::KeepOwner)),
                        messageOf(error));
    return succeed(MoveStep::KeepModeAndTimes,
                   [&] { return m_calls.keep(KeptOfSource::ModeAndTimes); });
}

// The bytes are fingerprinted as they go; a writer that breaks the lease
// stops the copy at the next block.
bool MoveTransaction::copyContents()
{
    FingerprintMaker fingerprint;
    std::optional<std::error_code> failedBlock;
    qint64 length = -1;
    const std::error_code error = m_calls.readSource(
        [&](qint64 at, QByteArrayView bytes) {
            const std::error_code written = attempt(MoveStep::WriteCopy, [&] {
                if (const std::error_code broken = m_calls.leaseStillHeld())
                    return broken;
                return m_calls.writeCopy(at, bytes);
            });
            if (written)
                failedBlock = written;
            fingerprint.add(at, bytes);
            return written;
        },
        length);
    if (failedBlock)
        return failed(MoveStep::WriteCopy, *failedBlock);
    if (error)
        return failed(MoveStep::WriteCopy, error);
    if (const std::error_code ended = m_calls.endCopy(length))
        return failed(MoveStep::WriteCopy, ended);
    m_copied = fingerprint.result(length);
    return true;
}

bool MoveTransaction::publish()
{
    const std::error_code renamed = attempt(
        MoveStep::Publish, [&] { return m_calls.nameTarget(MovingFile::Copy, NameBy::Rename); });
    if (!renamed)
        return true;
    if (!renameRefusedItsFlag(renamed))
        return failed(MoveStep::Publish, renamed);
    if (!succeed(MoveStep::PublishByLink,
                 [&] { return m_calls.nameTarget(MovingFile::Copy, NameBy::Link); }))
        return false;
    // Only a second name of the copy in place is left.
    const QString working = m_calls.workingPath();
    if (const std::error_code dropped =
            attempt(MoveStep::DropWorkingName, [&] { return m_calls.discardCopy(); })) {
        reportLeftOver(MoveStep::DropWorkingName, dropped,
                       working + QStringLiteral(" stays, a second name of ") + m_to);
        m_leftOvers.push_back({MoveLeftOverKind::WorkingFile, working});
    }
    return true;
}

// The target's name still holds the copy or link put there: a file another
// program put in its place is told apart from a claim holding another file.
std::error_code MoveTransaction::copyStillAtTarget()
{
    const std::error_code error = m_calls.holds(MovingFile::Copy, Looked::AtName);
    return error == MoveError::NotTheFileCopied ? std::error_code(MoveError::CopyReplaced) : error;
}

// Before the copy is put in place, so that no mix of two versions ever stands
// under the target name. Under an unbroken lease no writer has come since the
// copy began; after one let go, a change time that has not moved says so
// (no writer can set it back, unlike the last write's); without either, only
// the bytes can tell.
std::error_code MoveTransaction::checkSourceUnchanged()
{
    if (const std::error_code error = m_calls.leaseStillHeld())
        return error;
    if (const std::error_code error = m_calls.holds(MovingFile::Source, Looked::AtName))
        return error;
    if (leaseShowsWriters() || stampStillHolds())
        return {};
    FingerprintMaker maker;
    qint64 length = -1;
    if (const std::error_code error = m_calls.readSource(
            [&](qint64 at, QByteArrayView bytes) {
                maker.add(at, bytes);
                return std::error_code();
            },
            length))
        return error;
    return maker.result(length) == m_copied ? std::error_code() : MoveError::SourceChanged;
}

// Across file systems: the claimed source still holds the very bytes copied,
// read again, and no writer came.
std::error_code MoveTransaction::claimHoldsTheBytesCopied()
{
    if (const std::error_code error = m_calls.leaseStillHeld())
        return error;
    FingerprintMaker maker;
    qint64 length = -1;
    // A writer that comes meanwhile waits for no more than one block.
    if (const std::error_code error = m_calls.readSource(
            [&](qint64 at, QByteArrayView bytes) {
                maker.add(at, bytes);
                return m_calls.leaseStillHeld();
            },
            length))
        return error;
    if (maker.result(length) != m_copied)
        return MoveError::SourceChanged;
    // Last, for a writer that came before the bytes were read or meanwhile.
    return m_calls.leaseStillHeld();
}

// The claimed file is the very file copied, with the very bytes copied, and
// the copy still stands at the target.
std::error_code MoveTransaction::claimIsTheFileCopied()
{
    if (const std::error_code error = m_calls.holds(MovingFile::Source, Looked::Aside))
        return error;
    if (const std::error_code error = copyStillAtTarget())
        return error;
    if (!m_acrossFileSystems)
        return {};
    return m_lease == Lease::TakenAgainUnwritten ? m_calls.leaseStillHeld()
                                                 : claimHoldsTheBytesCopied();
}

// Claims the source under a hidden name and deletes it if it is the file the
// target holds; otherwise gives it its name back.
bool MoveTransaction::takeSourceAway()
{
    if (!succeed(MoveStep::ClaimSource, [&] { return m_calls.setAside(MovingFile::Source); }))
        return false;
    if (succeed(MoveStep::CheckClaim, [&] { return claimIsTheFileCopied(); }) &&
        succeed(MoveStep::DeleteClaim, [&] { return m_calls.deleteAside(MovingFile::Source); }))
        return true;
    const QString claim = m_calls.asidePath(MovingFile::Source);
    if (const std::error_code error =
            attempt(MoveStep::PutBackSource, [&] { return m_calls.putBack(MovingFile::Source); }))
        reportLeftOver(MoveStep::PutBackSource, error,
                       MoveLeftOver{MoveLeftOverKind::ClaimedSource, claim});
    return false;
}

// Takes the copy in place away again, but only while the source is proven to
// hold what the copy holds: otherwise the copy may be the page's only copy,
// and both stay. The source is claimed first and held under its hidden name
// until the copy is gone, so that no other program's rename can replace it
// between the proof and the deletion.
void MoveTransaction::withdrawCopy()
{
    // Whether the copy stands elsewhere than under its new name: under the
    // withdrawn copy's hidden name, or replaced there by another program.
    bool copyElsewhere = false;
    const std::error_code error = attempt(MoveStep::WithdrawCopy, [&]() -> std::error_code {
        if (const std::error_code claimed = m_calls.setAside(MovingFile::Source))
            return claimed;
        std::error_code why = MoveStepFaults::before(MoveStep::ProveSource);
        if (!why)
            why = m_calls.holds(MovingFile::Source, Looked::Aside);
        if (!why && m_acrossFileSystems)
            why = claimHoldsTheBytesCopied();
        if (!why)
            why = m_calls.setAside(MovingFile::Copy);
        if (!why) {
            why = m_calls.holds(MovingFile::Copy, Looked::Aside);
            copyElsewhere = bool(why);
            if (!why)
                why = m_calls.deleteAside(MovingFile::Copy);
            if (why) {
                const QString held = m_calls.asidePath(MovingFile::Copy);
                if (const std::error_code back = m_calls.putBack(MovingFile::Copy)) {
                    reportLeftOver(MoveStep::WithdrawCopy, back,
                                   MoveLeftOver{MoveLeftOverKind::WorkingFile, held});
                    copyElsewhere = true;
                }
            }
        }
        const QString claim = m_calls.asidePath(MovingFile::Source);
        if (const std::error_code back = m_calls.putBack(MovingFile::Source))
            reportLeftOver(MoveStep::PutBackSource, back,
                           MoveLeftOver{MoveLeftOverKind::ClaimedSource, claim});
        return why;
    });
    if (error && copyElsewhere)
        reportLeftOver(MoveStep::WithdrawCopy, error, m_to + QStringLiteral(" stays"));
    else if (error)
        reportLeftOver(MoveStep::WithdrawCopy, error,
                       MoveLeftOver{MoveLeftOverKind::CopyInPlace, m_to});
}

// A working file that was never put in place: a copy of what the source
// holds or held, or a part of it, under a hidden name no one else uses. A
// whole copy of what the source no longer holds is kept.
void MoveTransaction::discardCopy()
{
    const QString working = m_calls.workingPath();
    if (working.isEmpty())
        return;
    if (copyMayBeTheOnlyOne()) {
        keepCopy();
        return;
    }
    if (const std::error_code error =
            attempt(MoveStep::DiscardCopy, [&] { return m_calls.discardCopy(); }))
        reportLeftOver(MoveStep::DiscardCopy, error,
                       MoveLeftOver{MoveLeftOverKind::WorkingFile, working});
}

// Whether the working copy is whole and the source's name no longer holds
// the very file copied with the very bytes copied: another program renamed
// a file over it or wrote into it meanwhile, and what the page held may
// now be only in the copy. What cannot be read counts as changed.
bool MoveTransaction::copyMayBeTheOnlyOne()
{
    if (m_copied.length < 0)
        return false;
    if (m_calls.holds(MovingFile::Source, Looked::AtName))
        return true;
    if (leaseShowsWriters() && !m_calls.leaseStillHeld())
        return false;
    FingerprintMaker maker;
    qint64 length = -1;
    if (m_calls.readSource(
            [&](qint64 at, QByteArrayView bytes) {
                maker.add(at, bytes);
                return std::error_code();
            },
            length))
        return true;
    return maker.result(length) != m_copied;
}

// The copy goes under the target's name where that is free, and otherwise
// stays under its working name; the move's reason then says where it is.
void MoveTransaction::keepCopy()
{
    const QString working = m_calls.workingPath();
    const std::error_code placed = attempt(
        MoveStep::KeepCopy, [&] { return m_calls.nameTarget(MovingFile::Copy, NameBy::Rename); });
    const MoveError kept =
        placed ? MoveError::SourceReplacedCopyKept : MoveError::SourceReplacedCopyInPlace;
    if (m_state == State::Failed)
        m_failure.error = kept;
    else
        failed(MoveStep::CheckSourceUnchanged, kept);
    reportLeftOver(MoveStep::CheckSourceUnchanged, kept,
                   (placed ? working : m_to) +
                       QStringLiteral(" holds what the file held when it was copied"));
    // The next fill and batch name it, and the log of this one does.
    m_leftOvers.push_back(placed ? MoveLeftOver{MoveLeftOverKind::WorkingFile, working}
                                 : MoveLeftOver{MoveLeftOverKind::CopyInPlace, m_to});
}
