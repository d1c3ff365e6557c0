#pragma once

#include <functional>
#include <system_error>

// The steps by which a replace puts its draft at the name, each of which
// succeeds or hands back the system's reason.
enum class ReplaceStep {
    Publish,         // the draft to the name, where nothing stands: replaces nothing
    Exchange,        // the draft and what stands at the name trade places
    SetAside,        // where the file system cannot exchange: what stands goes aside
    CheckDisplaced,  // before what was displaced is judged
    PutBack,         // what may not be replaced returns to the name
    RemoveDisplaced, // what may be replaced is removed
    Restore,         // where the draft could not take the name: what was set aside returns
};

// For tests only: while one lives, every step of every replace first calls
// fault(step). An error it returns is taken as that step's own failure; it
// may also change the folder, as another program would at that moment.
class ReplaceStepFaults {
public:
    using Fault = std::function<std::error_code(ReplaceStep step)>;
    explicit ReplaceStepFaults(Fault fault);
    ReplaceStepFaults(const ReplaceStepFaults&) = delete;
    ReplaceStepFaults& operator=(const ReplaceStepFaults&) = delete;
    ~ReplaceStepFaults();

    // What the one living fault says about a step; no error without one.
    [[nodiscard]] static std::error_code before(ReplaceStep step);

private:
    Fault m_fault;
    const ReplaceStepFaults* m_outer;
};
