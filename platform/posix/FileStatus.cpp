#include "FileStatus.h"

#include "FileIdentity.h"
#include "FileNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool pathExists(const QString& path)
{
    struct stat status {};
    return ::lstat(encodeFileName(path).constData(), &status) == 0;
}

bool isReadOnlyFile(const QString& path)
{
    struct stat status {};
    return ::lstat(encodeFileName(path).constData(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool namesSameFile(const QString& first, const QString& second)
{
    struct stat firstStatus {
    }, secondStatus{};
    return ::stat(encodeFileName(first).constData(), &firstStatus) == 0 &&
           ::stat(encodeFileName(second).constData(), &secondStatus) == 0 &&
           FileIdentity::of(firstStatus).isSameFile(FileIdentity::of(secondStatus));
}

bool onOneFileSystem(const QString& firstFolder, const QString& secondFolder)
{
    struct stat first {};
    struct stat second {};
    return ::stat(encodeFileName(firstFolder).constData(), &first) == 0 &&
           ::stat(encodeFileName(secondFolder).constData(), &second) == 0 &&
           first.st_dev == second.st_dev;
}

bool folderTakesNewEntries(const QString& folder)
{
    // The effective user's rights, as a move would be judged; a read-only
    // mount answers EROFS.
    if (::faccessat(AT_FDCWD, encodeFileName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return true;
    return errno != EACCES && errno != EPERM && errno != EROFS;
}
