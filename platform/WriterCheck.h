#pragma once

#include <QString>

// Whether another program has the file at folder/name open for writing now,
// as the index's replace sees a writer (a lease on Linux, the share mode on
// Windows). False where none can be seen.
[[nodiscard]] bool heldOpenForWriting(const QString& folder, const QString& name);
