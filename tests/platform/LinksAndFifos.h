#pragma once

#include <QString>

// Files that are not plain files or folders, made where the system has them.
// Each hands back why it could not make one: empty on success, otherwise a
// reason to skip the case with.

// A symbolic link at path to target (relative to the link's folder).
QString makeSymbolicLink(const QString& target, const QString& path);
// A fifo at path.
QString makeFifo(const QString& path);
