#include "FileIdentity.h"

FileIdentity FileIdentity::of(const struct stat& status)
{
    return {status.st_dev, status.st_ino};
}

bool FileIdentity::isSameFile(const FileIdentity& other) const
{
    return device == other.device && inode == other.inode;
}
