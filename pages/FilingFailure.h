#pragma once

#include <QString>

#include <system_error>

// The two ways a page is filed: renamed in its own folder, or moved to the
// destination (the archive).
enum class FilingStep { Rename, Move };

// What stands at a target that exists already, beside the page.
enum class ExistingTarget {
    SameBytes,   // a copy of the page: filing it again would lose nothing
    OtherBytes,  // another page under the same name
    NotCompared, // a folder, a link, or a file that cannot be read
};

// Why a step did not happen, in Russian, for its log line after "renaming
// FAILED: " or "moving FAILED: ". name is the page's new name; existing
// matters only for a target that exists already. The reason is told by the
// error code (the system's, MoveError or TargetNameError); a code of no
// other meaning here gets the system's own message.
[[nodiscard]] QString FilingFailureReason(FilingStep step, const QString& name,
                                          std::error_code error,
                                          ExistingTarget existing = ExistingTarget::NotCompared);
