#include "MoveSteps.h"

#include <string>

namespace {

// The seam's one piece of state; null outside tests.
const MoveStepFaults* livingFaults = nullptr;

class MoveErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "move"; }
    std::string message(int code) const override
    {
        switch (static_cast<MoveError>(code)) {
        case MoveError::CopyLengthDiffers:
            return "the copy's length differs from the file's";
        case MoveError::SourceChanged:
            return "the file changed while it was copied";
        case MoveError::NotTheFileCopied:
            return "the file under the name is not the file copied";
        case MoveError::SourceOpenForWriting:
            return "another program has the file open for writing";
        case MoveError::SourceOpenedForWriting:
            return "another program opened the file for writing";
        case MoveError::CopyReplaced:
            return "the copy in place is no longer under its name";
        case MoveError::SourceMayBeWritten:
            return "the file was written moments ago, and another program may still be writing it";
        case MoveError::SourceReplacedCopyInPlace:
            return "the file was replaced or changed while it was copied; the copy of what it "
                   "held stands under the new name";
        case MoveError::SourceReplacedCopyKept:
            return "the file was replaced or changed while it was copied; the copy of what it "
                   "held stays under its working name";
        }
        return "unknown move error";
    }
};

} // namespace

const char* describe(MoveStep step)
{
    switch (step) {
    case MoveStep::Rename:
        return "rename";
    case MoveStep::Link:
        return "link";
    case MoveStep::CheckLink:
        return "check the link";
    case MoveStep::OpenSource:
        return "open the source";
    case MoveStep::LeaseSource:
        return "lease the source";
    case MoveStep::CheckSourceFolder:
        return "check that the source can be deleted";
    case MoveStep::CreateCopy:
        return "create the copy";
    case MoveStep::WriteCopy:
        return "write the copy";
    case MoveStep::KeepAttributes:
        return "keep the extended attributes";
    case MoveStep::KeepOwner:
        return "keep the owner";
    case MoveStep::KeepModeAndTimes:
        return "keep the permissions and times";
    case MoveStep::SyncCopy:
        return "sync the copy";
    case MoveStep::SyncCopies:
        return "sync the copies together";
    case MoveStep::CheckCopy:
        return "check the copy's length";
    case MoveStep::CloseCopy:
        return "close the copy";
    case MoveStep::Publish:
        return "put the copy in place";
    case MoveStep::PublishByLink:
        return "put the copy in place by a link";
    case MoveStep::DropWorkingName:
        return "remove the copy's working name";
    case MoveStep::SyncTarget:
        return "sync the target folder";
    case MoveStep::CheckSourceUnchanged:
        return "check that the source is unchanged";
    case MoveStep::ClaimSource:
        return "claim the source";
    case MoveStep::CheckClaim:
        return "check the claimed source";
    case MoveStep::DeleteClaim:
        return "delete the claimed source";
    case MoveStep::PutBackSource:
        return "put the source back";
    case MoveStep::WithdrawCopy:
        return "withdraw the copy";
    case MoveStep::ProveSource:
        return "prove the source before its copy goes";
    case MoveStep::DiscardCopy:
        return "discard the unfinished copy";
    case MoveStep::KeepCopy:
        return "keep the copy of what the source held";
    case MoveStep::NewName:
        return "make a new name";
    case MoveStep::TreeListed:
        return "list the folder";
    case MoveStep::MoveToTrash:
        return "move to the trash";
    case MoveStep::PublishDraft:
        return "put the draft in place";
    case MoveStep::ExchangeDraft:
        return "exchange the draft with the file at the name";
    case MoveStep::SetAside:
        return "set the file at the name aside";
    case MoveStep::CheckDisplaced:
        return "check the file displaced";
    case MoveStep::PutBackDisplaced:
        return "put the file displaced back";
    case MoveStep::RemoveDisplaced:
        return "remove the file displaced";
    case MoveStep::RestoreSetAside:
        return "restore the file set aside";
    }
    return "unknown step";
}

std::error_code make_error_code(MoveError error)
{
    static const MoveErrorCategory category;
    return {static_cast<int>(error), category};
}

MoveStepFaults::MoveStepFaults(Fault fault) : m_fault(std::move(fault)), m_outer(livingFaults)
{
    livingFaults = this;
}

MoveStepFaults::~MoveStepFaults()
{
    livingFaults = m_outer;
}

std::error_code MoveStepFaults::before(MoveStep step, const NewNamePaths& paths)
{
    if (livingFaults == nullptr || !livingFaults->m_fault)
        return {};
    return livingFaults->m_fault(step, paths);
}
