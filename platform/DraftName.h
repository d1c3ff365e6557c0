#pragma once

#include <QString>

// A new hidden name for the draft of a file being replaced, such as
// ".index.html-draft-1f0c93ab": it says what it is if a killed run leaves it
// behind, and it never ends like a page file, so a scan never lists it.
[[nodiscard]] QString draftNameFor(const QString& name);
