#pragma once

#include <QByteArrayView>

#include <functional>
#include <system_error>

// The steps a file move, and the replace of a file by its draft
// (FileReplace.h), are made of, each of which succeeds or hands back the
// system's reason.
enum class MoveStep {
    // Within one file system.
    Rename,
    Link,      // where the file system refuses the no-replace rename
    CheckLink, // that the new name is a name of the very file
    // Across file systems.
    OpenSource,
    LeaseSource, // so that another program's opening it for writing is seen
    CheckSourceFolder,
    CreateCopy,
    WriteCopy, // once for every block of data
    KeepAttributes,
    KeepOwner,
    KeepModeAndTimes,
    SyncCopy,
    SyncCopies, // once for the copies of a group in one target folder
    CheckCopy,
    CloseCopy,
    CheckSourceUnchanged,
    Publish,
    PublishByLink,   // where the file system refuses the no-replace rename
    DropWorkingName, // after a publishing by link
    SyncTarget,
    // Taking the source away, after either kind of second name.
    ClaimSource,
    CheckClaim,
    DeleteClaim,
    // Undoing.
    PutBackSource,
    WithdrawCopy, // a copy or link in place
    ProveSource,  // within a withdrawal, once the source is held under its claim
    DiscardCopy,  // a working copy never put in place
    KeepCopy,     // instead, one that may be the only copy of what the source held
    // Within the steps above: each new name one makes, by a rename that must
    // replace nothing or by a hidden file made anew.
    NewName,
    // A folder's tree just listed, before what was listed is acted on.
    TreeListed,
    // A file or folder handed to the system's trash, its path in from: an
    // error is the trash's refusal, and nothing moves.
    MoveToTrash,
    // The replace of a file by its draft.
    PublishDraft,     // the draft to the name, where nothing stands: replaces nothing
    ExchangeDraft,    // the draft and what stands at the name trade places
    SetAside,         // where the file system cannot exchange: what stands goes aside
    CheckDisplaced,   // before what was displaced is judged
    PutBackDisplaced, // what may not be replaced returns to the name
    RemoveDisplaced,  // what may be replaced is removed
    RestoreSetAside,  // where the draft could not take the name: what was set aside returns
};

[[nodiscard]] const char* describe(MoveStep step);

// Reasons of the move's own, beside the system's.
enum class MoveError {
    CopyLengthDiffers = 1,
    SourceChanged,
    NotTheFileCopied,
    SourceOpenForWriting,
    SourceOpenedForWriting,
    CopyReplaced,
    // Where no lease shows a writer: the file was written moments ago.
    SourceMayBeWritten,
    // Another program replaced or changed the file while it was copied, and
    // the whole copy of what it held, maybe its only copy, was kept: under
    // the target's name, or where that was taken under its working name.
    SourceReplacedCopyInPlace,
    SourceReplacedCopyKept,
};
[[nodiscard]] std::error_code make_error_code(MoveError error);

template <> struct std::is_error_code_enum<MoveError> : std::true_type {};

// The new name a step makes, and what it renames there (empty when it makes
// a file); both empty for every step but MoveStep::NewName, and for
// MoveStep::TreeListed and MoveStep::MoveToTrash the path acted on in from.
struct NewNamePaths {
    QByteArrayView from;
    QByteArrayView to;
};

// For tests only: while one lives, every step of every move and replace first calls
// fault(step, paths). An error it returns is taken as that step's own
// failure; it may also change the folders, as another program would at that
// moment.
class MoveStepFaults {
public:
    using Fault = std::function<std::error_code(MoveStep step, const NewNamePaths& paths)>;
    explicit MoveStepFaults(Fault fault);
    MoveStepFaults(const MoveStepFaults&) = delete;
    MoveStepFaults& operator=(const MoveStepFaults&) = delete;
    ~MoveStepFaults();

    // What the one living fault says about a step; no error without one.
    [[nodiscard]] static std::error_code before(MoveStep step, const NewNamePaths& paths = {});

private:
    Fault m_fault;
    const MoveStepFaults* m_outer;
};
