#include "PageFile.h"

#include "FileNames.h"
#include "PlatformError.h"
#include "PosixFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::intptr_t closed = -1;

// Non-blocking, so that a fifo cannot hang the opening; it is refused below.
constexpr int pageFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;

// The descriptor of a regular file, or closed with the reason why not.
int regularFile(int fd, std::error_code& error)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0)
        error = lastSystemError();
    else if (!S_ISREG(status.st_mode))
        error = std::make_error_code(std::errc::invalid_argument);
    else
        return fd;
    if (fd >= 0)
        ::close(fd);
    return static_cast<int>(closed);
}

int regularOrRaise(int fd, const QString& path)
{
    std::error_code error;
    fd = regularFile(fd, error);
    if (error)
        throw PlatformError::cannotOpenFile(path);
    return fd;
}

int openRegularFile(const QString& path, std::error_code& error)
{
    return regularFile(::open(encodeFileName(path).constData(), pageFlags), error);
}

int openRegularFile(const QString& path)
{
    return regularOrRaise(::open(encodeFileName(path).constData(), pageFlags), path);
}

int openFolder(const QString& folder)
{
    return ::open(encodeFileName(composePath(folder, QString())).constData(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

PageFile::PageFile(const QString& path) : m_path(path), m_handle(openRegularFile(path)) {}

PageFile::PageFile(const QString& path, std::error_code& error)
    : m_path(path), m_handle(openRegularFile(path, error))
{}

PageFile::PageFile(const PageFolder& folder, const QString& name)
    : m_path(composePath(folder.path(), name)),
      m_handle(regularOrRaise(
          ::openat(static_cast<int>(folder.m_handle), encodeFileName(name).constData(), pageFlags),
          m_path))
{}

PageFile::~PageFile()
{
    close();
}

qsizetype PageFile::read(char* buffer, qsizetype count, std::error_code& error)
{
    ssize_t read = 0;
    do {
        read = ::read(static_cast<int>(m_handle), buffer, static_cast<size_t>(count));
    } while (read < 0 && errno == EINTR);
    if (read >= 0)
        return read;
    error = lastSystemError();
    return 0;
}

qsizetype PageFile::read(char* buffer, qsizetype count)
{
    std::error_code error;
    const qsizetype read = PageFile::read(buffer, count, error);
    if (error)
        throw PlatformError::cannotOpenFile(m_path);
    return read;
}

void PageFile::close()
{
    if (m_handle != closed)
        ::close(static_cast<int>(std::exchange(m_handle, closed)));
}

bool isHeldElsewhere(const std::error_code&)
{
    return false;
}

PageFolder::PageFolder(const QString& folder) : m_path(folder), m_handle(openFolder(folder)) {}

PageFolder::~PageFolder()
{
    if (m_handle != closed)
        ::close(static_cast<int>(m_handle));
}
