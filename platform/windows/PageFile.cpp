#include "PageFile.h"

#include "FileNames.h"
#include "PlatformError.h"
#include "WindowsFiles.h"

#include <algorithm>
#include <utility>

namespace {

const std::intptr_t closed = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

HANDLE handleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

bool isRegularFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    constexpr DWORD notAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    return ::GetFileType(file) == FILE_TYPE_DISK &&
           ::GetFileInformationByHandle(file, &information) &&
           (information.dwFileAttributes & notAFile) == 0;
}

// The handle of a regular file, or closed with the reason why not.
std::intptr_t openRegularFile(const QString& path, std::error_code& error)
{
    // Other readers are welcome and the name may be moved meanwhile, as on
    // POSIX; a writer is not, so a page that another program is still
    // saving cannot be read half-written, nor rewritten while it is read.
    // The link itself is opened, and refused below.
    UniqueHandle file(::CreateFileW(
        widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.isOpen()) {
        error = lastWindowsError();
        return closed;
    }
    if (!isRegularFile(file.get())) {
        error = std::make_error_code(std::errc::invalid_argument);
        return closed;
    }
    return reinterpret_cast<std::intptr_t>(file.release());
}

std::intptr_t openRegularFile(const QString& path)
{
    std::error_code error;
    const std::intptr_t handle = openRegularFile(path, error);
    if (error)
        throw PlatformError::cannotOpenFile(path);
    return handle;
}

} // namespace

PageFile::PageFile(const QString& path) : m_path(path), m_handle(openRegularFile(path)) {}

PageFile::PageFile(const QString& path, std::error_code& error)
    : m_path(path), m_handle(openRegularFile(path, error))
{}

// Each page is opened by its whole path: Win32 opens files by path only.
PageFile::PageFile(const PageFolder& folder, const QString& name)
    : PageFile(composePath(folder.path(), name))
{}

bool isHeldElsewhere(const std::error_code& openError)
{
    return openError == windowsError(ERROR_SHARING_VIOLATION);
}

PageFolder::PageFolder(const QString& folder) : m_path(folder), m_handle(closed) {}

PageFolder::~PageFolder() = default;

PageFile::~PageFile()
{
    close();
}

qsizetype PageFile::read(char* buffer, qsizetype count, std::error_code& error)
{
    const DWORD wanted = static_cast<DWORD>(std::min<qsizetype>(count, 1 << 30));
    DWORD read = 0;
    if (::ReadFile(handleOf(m_handle), buffer, wanted, &read, nullptr))
        return read;
    error = lastWindowsError();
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
        ::CloseHandle(handleOf(std::exchange(m_handle, closed)));
}
