#include "FileIdentity.h"

namespace {

bool sameTime(const timespec& first, const timespec& second)
{
    return first.tv_sec == second.tv_sec && first.tv_nsec == second.tv_nsec;
}

} // namespace

FileIdentity FileIdentity::of(const struct stat& status)
{
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool FileIdentity::isSameFile(const FileIdentity& other) const
{
    return device == other.device && inode == other.inode;
}

bool FileIdentity::isSameFileWithSameContents(const FileIdentity& other) const
{
    return isSameFile(other) && size == other.size && sameTime(modified, other.modified);
}

bool FileIdentity::operator==(const FileIdentity& other) const
{
    return isSameFileWithSameContents(other) && sameTime(changed, other.changed);
}
