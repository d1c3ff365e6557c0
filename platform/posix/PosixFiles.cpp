#include "PosixFiles.h"

#include "UniqueFd.h"

#include <cerrno>
#include <fcntl.h>

std::error_code lastSystemError()
{
    return {errno, std::system_category()};
}

std::error_code writeEverything(int fd, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t written = ::write(fd, bytes.data(), static_cast<size_t>(bytes.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return lastSystemError();
        if (written == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        bytes = bytes.sliced(written);
    }
    return {};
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
