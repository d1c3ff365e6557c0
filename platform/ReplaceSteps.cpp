#include "ReplaceSteps.h"

#include "FileReplace.h"

#include <string>

namespace {

// The seam's one piece of state; null outside tests.
const ReplaceStepFaults* livingFaults = nullptr;

} // namespace

ReplaceStepFaults::ReplaceStepFaults(Fault fault) : m_fault(std::move(fault)), m_outer(livingFaults)
{
    livingFaults = this;
}

ReplaceStepFaults::~ReplaceStepFaults()
{
    livingFaults = m_outer;
}

std::error_code ReplaceStepFaults::before(ReplaceStep step)
{
    if (livingFaults == nullptr || !livingFaults->m_fault)
        return {};
    return livingFaults->m_fault(step);
}

namespace {

class ReplaceErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "replace"; }
    std::string message(int code) const override
    {
        switch (static_cast<ReplaceError>(code)) {
        case ReplaceError::NotReplaceable:
            return "what stands at the name may not be replaced";
        case ReplaceError::OpenForWriting:
            return "another program has the file open for writing";
        }
        return "unknown replace error";
    }
};

} // namespace

std::error_code make_error_code(ReplaceError error)
{
    static const ReplaceErrorCategory category;
    return {static_cast<int>(error), category};
}
