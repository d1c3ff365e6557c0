#pragma once

#include <QString>

// The text both folder boxes start with: the user's home folder, or on
// Windows the system drive's root, "C:", where saved pages traditionally go.
[[nodiscard]] QString startFolderText();
