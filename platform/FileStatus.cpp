#include "FileStatus.h"

#include "FileNames.h"

#include <sys/stat.h>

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
