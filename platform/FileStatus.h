#pragma once

#include <QString>

// What stands at a path.

// Whether anything stands at a path; a symbolic link counts, even one to nothing.
[[nodiscard]] bool pathExists(const QString& path);

// Whether a path is a regular file without any write permission; a symbolic
// link is not followed.
[[nodiscard]] bool isReadOnlyFile(const QString& path);

// Whether two paths reach the same file or folder, links followed; false when
// either cannot be reached.
[[nodiscard]] bool namesSameFile(const QString& first, const QString& second);

// Whether two folders are surely on one file system (one volume), so that a
// move between them is one rename; false when either cannot be reached.
[[nodiscard]] bool onOneFileSystem(const QString& firstFolder, const QString& secondFolder);

// Whether new entries may be made in a folder, as far as can be told without
// touching anything in it: false only where the folder is surely closed to
// this process (no right to write, a read-only volume); a folder that cannot
// be reached is left for the move itself to tell.
[[nodiscard]] bool folderTakesNewEntries(const QString& folder);
