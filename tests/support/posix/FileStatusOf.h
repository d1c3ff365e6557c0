#pragma once

// What stands at a path as POSIX describes it, for the tests of what only
// POSIX systems have: modes, devices, fifos, symbolic links.

#include "platform/FileNames.h"

#include <QString>

#include <sys/stat.h>

// The status of a path itself (a link is not followed); zeroed when it is not there.
inline struct stat statusOf(const QString& path)
{
    struct stat status {};
    ::lstat(encodeFileName(path).constData(), &status);
    return status;
}

inline bool sameFileSystem(const QString& first, const QString& second)
{
    return statusOf(first).st_dev == statusOf(second).st_dev;
}
