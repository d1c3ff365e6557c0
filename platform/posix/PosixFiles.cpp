#include "PosixFiles.h"

#include "UniqueFd.h"

#include <cerrno>
#include <fcntl.h>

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
