#include "PosixFiles.h"

#include "UniqueFd.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>

std::error_code lastSystemError()
{
    return {errno, std::system_category()};
}

namespace {

// write(2) and pwrite(2) alike: write(data, count, done) writes from where
// the bytes written so far end.
std::error_code writeAll(QByteArrayView bytes, const auto& write)
{
    off_t done = 0;
    while (!bytes.isEmpty()) {
        const ssize_t written = write(bytes.data(), static_cast<size_t>(bytes.size()), done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return lastSystemError();
        if (written == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        bytes = bytes.sliced(written);
        done += written;
    }
    return {};
}

} // namespace

std::error_code writeEverything(int fd, QByteArrayView bytes)
{
    return writeAll(
        bytes, [fd](const char* data, size_t count, off_t) { return ::write(fd, data, count); });
}

std::error_code writeEverything(int fd, QByteArrayView bytes, off_t at)
{
    return writeAll(bytes, [fd, at](const char* data, size_t count, off_t done) {
        return ::pwrite(fd, data, count, at + done);
    });
}

namespace {

std::error_code syncFolderAt(int base, const char* path)
{
    const UniqueFd directory(::openat(base, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.isOpen() || ::fsync(directory.get()) != 0)
        return lastSystemError();
    return {};
}

} // namespace

std::error_code syncFolderEntries(const QByteArray& folder)
{
    return syncFolderAt(AT_FDCWD, folder.constData());
}

std::error_code syncFolderEntries(int folder)
{
    return syncFolderAt(folder, ".");
}

namespace {

std::error_code unless(bool succeeded)
{
    return succeeded ? std::error_code() : lastSystemError();
}

} // namespace

UniqueFd openHeld(int folder, const char* name)
{
    return UniqueFd(::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

UniqueFd openToRead(int folder, const char* name)
{
    return UniqueFd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

std::error_code createNewFile(int folder, const char* name, mode_t mode, UniqueFd& file)
{
    file.reset(::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    return unless(file.isOpen());
}

UniqueFd openFolder(int folder, const char* name, FolderAccess access, LinkAtName link)
{
    const int accessFlag = access == FolderAccess::Held ? O_PATH : O_RDONLY;
    const int linkFlag = link == LinkAtName::Followed ? 0 : O_NOFOLLOW;
    return UniqueFd(::openat(folder, name, accessFlag | O_DIRECTORY | linkFlag | O_CLOEXEC));
}

std::error_code makeFolder(int folder, const char* name, mode_t mode)
{
    return unless(::mkdirat(folder, name, mode) == 0);
}

namespace {

struct ListingCloser {
    void operator()(DIR* listing) const { ::closedir(listing); }
};

} // namespace

std::error_code eachNameIn(UniqueFd folder, const EachName& each)
{
    const std::unique_ptr<DIR, ListingCloser> listing(::fdopendir(folder.get()));
    if (!listing)
        return lastSystemError();
    static_cast<void>(folder.release()); // the listing closes it now
    for (;;) {
        errno = 0;
        const dirent* const entry = ::readdir(listing.get());
        if (entry == nullptr)
            return unless(errno == 0);
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (!each(entry->d_name))
            return std::make_error_code(std::errc::operation_canceled);
    }
}

std::error_code readAt(int fd, std::span<char> buffer, off_t at, qsizetype& count)
{
    ssize_t got = 0;
    do {
        got = ::pread(fd, buffer.data(), buffer.size(), at);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return lastSystemError();
    count = got;
    return {};
}

std::error_code syncFile(int fd)
{
    return unless(::fsync(fd) == 0);
}

std::error_code syncFileSystem(int fd)
{
    return unless(::syncfs(fd) == 0);
}

std::error_code renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to)
{
    return unless(::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0);
}

std::error_code exchangeNames(int folder, const char* one, int otherFolder, const char* other)
{
    return unless(::renameat2(folder, one, otherFolder, other, RENAME_EXCHANGE) == 0);
}

std::error_code renameReplacing(int fromFolder, const char* from, int toFolder, const char* to)
{
    return unless(::renameat(fromFolder, from, toFolder, to) == 0);
}

std::error_code linkName(int fromFolder, const char* from, int toFolder, const char* to)
{
    return unless(::linkat(fromFolder, from, toFolder, to, 0) == 0);
}

std::error_code unlinkName(int folder, const char* name)
{
    return unless(::unlinkat(folder, name, 0) == 0);
}

std::error_code removeFolder(int folder, const char* name)
{
    return unless(::unlinkat(folder, name, AT_REMOVEDIR) == 0);
}

std::error_code readLink(int folder, const char* name, QByteArray& target)
{
    QByteArray read(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name, read.data(), size_t(read.size()));
        if (length < 0)
            return lastSystemError();
        if (length < read.size()) {
            target = read.left(length);
            return {};
        }
        read.resize(read.size() * 2);
    }
}

std::error_code makeLink(const QByteArray& target, int folder, const char* name)
{
    return unless(::symlinkat(target.constData(), folder, name) == 0);
}

std::error_code statusAt(int folder, const char* name, struct stat& status)
{
    return unless(::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0);
}

std::error_code statusOf(int fd, struct stat& status)
{
    return unless(::fstat(fd, &status) == 0);
}

std::error_code identityAt(int folder, const char* name, FileIdentity& identity)
{
    struct stat status {};
    if (const std::error_code error = statusAt(folder, name, status))
        return error;
    identity = FileIdentity::of(status);
    return {};
}

std::error_code identityOf(int fd, FileIdentity& identity)
{
    struct stat status {};
    if (const std::error_code error = statusOf(fd, status))
        return error;
    identity = FileIdentity::of(status);
    return {};
}

std::error_code takeReadLease(int fd)
{
    return unless(::fcntl(fd, F_SETSIG, SIGURG) == 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0);
}

bool leaseBroken(int fd)
{
    return ::fcntl(fd, F_GETLEASE) != F_RDLCK;
}

void dropLease(int fd)
{
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
}
