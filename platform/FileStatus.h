#pragma once

#include <QString>

// What stands at a path, asked of the path itself: a symbolic link is never
// followed.

// Whether anything stands at a path; a link counts, even one to nothing.
bool pathExists(const QString& path);

// Whether a path is a regular file without any write permission.
bool isReadOnlyFile(const QString& path);
