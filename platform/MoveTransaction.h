#pragma once

#include "ContentDigest.h"
#include "FileMove.h"
#include "MoveSteps.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

// What a file's bytes come to: a digest of its data, where each hole shows
// as its end's offset, and its length. Equal fingerprints are equal bytes.
struct Fingerprint {
    QByteArray hash;
    qint64 length = -1;
    bool operator==(const Fingerprint&) const = default;
};

// A file's status change time and length, as the system keeps them, and
// the clock that writes change times as it read when they were asked: none
// where it cannot be read. Stamps are equal when time and length are.
struct ChangeStamp {
    std::chrono::system_clock::time_point changed;
    qint64 length = -1;
    std::optional<std::chrono::system_clock::time_point> clock;
    friend bool operator==(const ChangeStamp& one, const ChangeStamp& other)
    {
        return one.changed == other.changed && one.length == other.length;
    }
};

class FingerprintMaker {
public:
    void add(qint64 at, QByteArrayView bytes);
    [[nodiscard]] Fingerprint result(qint64 length) const;

private:
    ContentDigest m_digest;
    qint64 m_next = 0;
};

// Each block of a file's data with its offset, holes left out; an error it
// hands back stops the reading.
using EachBlock = std::function<std::error_code(qint64 at, QByteArrayView bytes)>;

// The two files a move acts on: its source, and what stands for it at the
// target, the copy (across file systems) or a second name of the source.
enum class MovingFile { Source, Copy };
// How a file is given the target's name: by the rename that replaces
// nothing, or, where the file system refuses that, by a second name (a
// link), which cannot replace anything either.
enum class NameBy { Rename, Link };
// Where a file is looked for: under its name, or under the hidden name it
// was set aside under.
enum class Looked { AtName, Aside };
// What a copy is given of its source beside its bytes, each on its own.
enum class KeptOfSource {
    Attributes,
    // Where the owner cannot be kept, the copy gets no set-user and
    // set-group bits.
    Owner,
    ModeAndTimes,
};
// What a sync makes durable.
enum class MoveSync {
    // The copy, where CopiesOnFileSystem would not; where it would, it may
    // leave all of it to that one sync.
    Copy,
    // Every copy written so far onto the target's file system, at once, the
    // copies' records included.
    CopiesOnFileSystem,
    // The target folder's entries.
    TargetFolder,
};

// What the source was as it was opened: its length and its last write.
struct SourceOpened {
    qint64 size = 0;
    std::chrono::system_clock::time_point written;
};

// The calls one system makes for one move of one file. The object holds what
// the calls open and name (the folders, the source, the copy, the hidden
// names) and closes it when it goes; MoveTransaction decides which calls run
// and in which order, and what their failures leave to undo. Each hands back
// the system's reason or one of MoveError's. A call that makes a new name asks
// MoveStepFaults about MoveStep::NewName first.
class MoveCalls {
public:
    MoveCalls() = default;
    MoveCalls(const MoveCalls&) = delete;
    MoveCalls& operator=(const MoveCalls&) = delete;
    virtual ~MoveCalls() = default;

    // Gives the file the target's name, replacing nothing. The source goes
    // so within one file system: by a rename, std::errc::cross_device_link
    // across file systems and an error renameFlagRefused() tells where the
    // file system refuses the no-replace rename itself; by a link, the source
    // is held open from here on. The copy goes so once it is whole, from its
    // working name; by a link, its working name stays beside until
    // discardCopy().
    virtual std::error_code nameTarget(MovingFile file, NameBy by) = 0;

    // Opens the source, held to the end of the move; a folder gives
    // std::errc::cross_device_link, anything but a plain file
    // std::errc::invalid_argument.
    virtual std::error_code openSource(SourceOpened& opened) = 0;
    // No error when from here on every program that opens the source for
    // writing is seen; std::errc::resource_unavailable_try_again when one has
    // it open for writing now; otherwise why no writer can be seen.
    virtual std::error_code leaseSource() = 0;
    // Under a lease, whether a writer came since: MoveError's reason if so.
    virtual std::error_code leaseStillHeld() = 0;
    // Lets writers in again at once.
    virtual void releaseLease() = 0;
    // When the held source's status last changed, and its length: every
    // write moves that time on, and no program can set it back. Where the
    // system keeps no such time, an error.
    virtual std::error_code sourceChangeStamp(ChangeStamp& stamp) = 0;
    // Whether the source's folder lets the move delete the source.
    virtual std::error_code checkSourceFolder() = 0;

    // A new hidden working file in the target folder, held open, and which
    // file system it is on: one MoveSync::CopiesOnFileSystem serves every
    // copy on it.
    virtual std::error_code createCopy(quint64& fileSystem) = 0;
    // The held source's data from its start, through each(), and its length
    // once read.
    virtual std::error_code readSource(const EachBlock& each, qint64& length) = 0;
    virtual std::error_code writeCopy(qint64 at, QByteArrayView bytes) = 0;
    // Gives the copy the source's length, a hole at its end included.
    virtual std::error_code endCopy(qint64 length) = 0;
    virtual std::error_code keep(KeptOfSource kept) = 0;
    virtual std::error_code sync(MoveSync what) = 0;
    virtual std::error_code copyLength(qint64& length) = 0;
    virtual std::error_code closeCopy() = 0;
    // The working name goes: a copy never put in place with it, or a second
    // name of the copy put in place by a link.
    virtual std::error_code discardCopy() = 0;
    // The copy's working name until it goes; empty when there is none.
    [[nodiscard]] virtual QString workingPath() const = 0;

    // MoveError::NotTheFileCopied when the name, or the hidden name the file
    // was set aside under, holds another file than the source opened or the
    // copy put at the target.
    virtual std::error_code holds(MovingFile file, Looked where) = 0;
    // Sets the file at its name aside, so that it can be deleted with no
    // other file taking its place meanwhile: the source under a new hidden
    // name in its own folder (its claim), the copy so that it can be
    // withdrawn. Put back, it stands under its name again.
    virtual std::error_code setAside(MovingFile file) = 0;
    virtual std::error_code deleteAside(MovingFile file) = 0;
    virtual std::error_code putBack(MovingFile file) = 0;
    [[nodiscard]] virtual QString asidePath(MovingFile file) const = 0;

    // What the calls left standing on their own, beside the move's plan.
    [[nodiscard]] const std::vector<MoveLeftOver>& leftBehind() const { return m_leftBehind; }

protected:
    void leaveBehind(MoveLeftOver left) { m_leftBehind.push_back(std::move(left)); }

private:
    std::vector<MoveLeftOver> m_leftBehind;
};

// What the moves of one group share of the system: their folders, opened
// once for the group where the system holds folders open.
class MoveFolders {
public:
    MoveFolders() = default;
    MoveFolders(const MoveFolders&) = delete;
    MoveFolders& operator=(const MoveFolders&) = delete;
    virtual ~MoveFolders() = default;

    // The folders below folder are opened from it, name by name, following
    // no link, where the system holds folders open (see MoveGroup::openBelow).
    virtual void openBelow(const QString& folder) = 0;
};

[[nodiscard]] std::unique_ptr<MoveFolders> systemMoveFolders();

// The calls of the system built for, for one move of a group.
[[nodiscard]] std::unique_ptr<MoveCalls> systemMoveCalls(const QString& from, const QString& to,
                                                         MoveFolders& folders);

// Tells a step after the move's outcome was decided that leaves something
// behind, for the "veltrani.files" category.
void reportMoveLeftOver(const QString& from, const QString& to, MoveStep step,
                        const std::error_code& error, const QString& left);

// One move of one file by a system's calls: the plan of steps, its
// bookkeeping, its reports and its undoing, the same on every system. See
// moveFile() for the promise its order keeps.
class MoveTransaction {
public:
    MoveTransaction(MoveCalls& calls, const QString& from, const QString& to);

    // The move in phases, so that a group of moves onto one file system
    // shares its syncs (see MoveGroup): each phase does nothing for a move
    // that has ended. Within one file system the move ends in write().
    // Where an earlier move between the same two folders found them on two
    // file systems, knownAcross spares the rename that would find it again.
    void write(bool knownAcross = false);
    // Whether the move found its folders on two file systems.
    [[nodiscard]] bool acrossFileSystems() const { return m_acrossFileSystems; }
    void sync();
    void place();
    // Whether the move still waits for its copies' shared sync.
    [[nodiscard]] bool synced() const { return m_state == State::Synced; }
    // The shared sync, made once for every copy written onto one file system.
    [[nodiscard]] std::error_code syncCopiesTogether();
    [[nodiscard]] quint64 copyFileSystem() const { return m_copyFileSystem; }
    void copiesSynced(const std::error_code& error);
    // Whether the move still waits for its target folder's sync and the
    // source's taking away.
    [[nodiscard]] bool placed() const { return m_state == State::Placed; }
    // The target folder's sync, made once for every move placed there.
    [[nodiscard]] std::error_code syncTargetFolder();
    void targetFolderSynced(const std::error_code& error);
    void takeAway();
    // A writer that broke the lease while the move waited for the others of
    // its group is let in at once: the move gives the page up.
    void letWriterIn();
    // Once every copy of the group is written, before any sync: the lease
    // goes, so that a writer never waits for a slow disk. What a writer does
    // meanwhile shows in the source's change time, or else in its bytes,
    // read again before the copy is put in place; the lease is taken again
    // before the source is claimed.
    void letLeaseGo();
    // No error on success, otherwise the failed step's reason, told to the
    // "veltrani.files" category.
    std::error_code finish();
    // What the move left standing where its undo could not finish.
    [[nodiscard]] std::vector<MoveLeftOver> leftOvers() const;

    // A page whose last write is younger than this is taken for one another
    // program may still be writing, where no lease would show that program.
    static constexpr std::chrono::seconds settleTime{10};

private:
    // How far the move has come. Across file systems it goes from Started
    // through each in turn; within one it goes from Started to Moved, or to
    // Failed from wherever it failed.
    enum class State {
        Started,
        Written, // across file systems, a copy waiting for its sync
        Synced,  // waiting for the shared sync and its putting in place
        Placed,  // in place, waiting for the target folder's sync and the source's taking away
        Moved,
        Failed, // m_failure says at which step and why
    };
    // What the source's lease shows of its writers.
    enum class Lease {
        None,       // none taken: only the bytes and the page's age tell of a writer
        Held,       // unbroken since before the copy began
        LetGo,      // for the syncs, until it is taken again
        TakenAgain, // before the claim
        // Taken again, and the change time shows no write since it was let
        // go: the bytes copied need no reading again.
        TakenAgainUnwritten,
    };
    struct Failure {
        MoveStep step;
        std::error_code error;
    };

    bool moveByLink();
    void writeAcross();
    bool writeAcrossFileSystems();
    [[nodiscard]] bool pending() const { return m_acrossFileSystems && m_state != State::Failed; }
    // Whether from now on every writer of the source is seen.
    [[nodiscard]] bool leaseShowsWriters() const
    {
        return m_lease != Lease::None && m_lease != Lease::LetGo;
    }
    bool leaseSource();
    bool writeCopy();
    bool copyContents();
    bool publish();
    std::error_code copyStillAtTarget();
    std::error_code checkSourceUnchanged();
    [[nodiscard]] bool stampStillHolds();
    std::error_code claimHoldsTheBytesCopied();
    std::error_code claimIsTheFileCopied();
    bool takeSourceAway();
    bool leaseAgain();
    void withdrawCopy();
    void discardCopy();
    [[nodiscard]] bool copyMayBeTheOnlyOne();
    void keepCopy();

    std::error_code attempt(MoveStep step, const std::function<std::error_code()>& action);
    bool failed(MoveStep step, const std::error_code& error);
    bool succeed(MoveStep step, const std::function<std::error_code()>& action);
    void reportLeftOver(MoveStep step, const std::error_code& error, const QString& left);
    void reportLeftOver(MoveStep step, const std::error_code& error, MoveLeftOver left);
    void reportFailure() const;

    MoveCalls& m_calls;
    const QString m_from;
    const QString m_to;
    State m_state = State::Started;
    Failure m_failure{}; // the first, once the state is Failed
    // Which way the move goes, found by write(): beside its state, since a
    // move across file systems fails as one within fails.
    bool m_acrossFileSystems = false;
    Lease m_lease = Lease::None;
    // As the source stood when its unbroken lease was let go, where its last
    // change was old enough to tell any later write.
    std::optional<ChangeStamp> m_stampAtRelease;
    Fingerprint m_copied;
    SourceOpened m_source;
    quint64 m_copyFileSystem = 0;
    std::vector<MoveLeftOver> m_leftOvers;
};
