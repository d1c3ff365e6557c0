#include "WindowsFiles.h"

#include <QDir>

#include <limits>
#include <vector>

namespace {

class WindowsCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }

    std::string message(int code) const override
    {
        wchar_t* text = nullptr;
        const DWORD length = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        QString message = length == 0 ? QStringLiteral("Windows error %1").arg(code)
                                      : QString::fromWCharArray(text, length).trimmed();
        if (text != nullptr)
            ::LocalFree(text);
        // The rest of the program reads reasons as the local 8-bit text they
        // are on POSIX.
        return message.toLocal8Bit().toStdString();
    }

    std::error_condition default_error_condition(int code) const noexcept override
    {
        switch (static_cast<DWORD>(code)) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::errc::file_exists;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return std::errc::no_such_file_or_directory;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return std::errc::permission_denied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return std::errc::device_or_resource_busy;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::errc::no_space_on_device;
        case ERROR_NOT_SAME_DEVICE:
            return std::errc::cross_device_link;
        case ERROR_DIR_NOT_EMPTY:
            return std::errc::directory_not_empty;
        case ERROR_FILENAME_EXCED_RANGE:
            return std::errc::filename_too_long;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
            return std::errc::invalid_argument;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return std::errc::not_enough_memory;
        case ERROR_NOT_SUPPORTED:
            return std::errc::not_supported;
        case ERROR_DIRECTORY:
            return std::errc::not_a_directory;
        case ERROR_TOO_MANY_OPEN_FILES:
            return std::errc::too_many_files_open;
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_CRC:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_IO_DEVICE:
            return std::errc::io_error;
        default:
            return {code, *this};
        }
    }
};

qint64 ticksOf(const LARGE_INTEGER& time)
{
    return time.QuadPart;
}

} // namespace

const std::error_category& windowsCategory()
{
    static const WindowsCategory category;
    return category;
}

std::error_code windowsError(DWORD error)
{
    return {static_cast<int>(error), windowsCategory()};
}

std::error_code lastWindowsError()
{
    return windowsError(::GetLastError());
}

std::wstring widePath(const QString& path)
{
    // Room for the "\*" and an 8.3 name that the system may append.
    constexpr qsizetype shortEnough = MAX_PATH - 14;
    std::wstring wide = path.toStdWString();
    if (path.size() < shortEnough || path.startsWith(QLatin1String("\\\\?\\")))
        return wide;
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return wide;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return wide;
    full.resize(length);
    // The prefix turns off the system's reading of the path, so it goes on
    // a path the system has already read: absolute, with "\" throughout.
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

QString folderOf(const QString& path)
{
    const qsizetype separator = path.lastIndexOf(QLatin1Char('\\'));
    return separator < 0 ? QStringLiteral(".") : path.left(separator);
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

std::error_code writeEverything(HANDLE file, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const DWORD chunk = static_cast<DWORD>(
            std::min<qsizetype>(bytes.size(), std::numeric_limits<DWORD>::max() / 2));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return lastWindowsError();
        if (written == 0)
            return windowsError(ERROR_DISK_FULL);
        bytes = bytes.sliced(written);
    }
    return {};
}

std::error_code FileIdentity::of(HANDLE file, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION information{};
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandle(file, &information) ||
        !::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return lastWindowsError();
    identity.volume = information.dwVolumeSerialNumber;
    identity.index = (quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    identity.size = (quint64(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    identity.written = ticksOf(basic.LastWriteTime);
    identity.changed = ticksOf(basic.ChangeTime);
    identity.attributes = information.dwFileAttributes;
    return {};
}

bool FileIdentity::isSameFile(const FileIdentity& other) const
{
    return volume == other.volume && index == other.index;
}

bool FileIdentity::isSameFileWithSameContents(const FileIdentity& other) const
{
    return isSameFile(other) && size == other.size && written == other.written;
}

bool FileIdentity::operator==(const FileIdentity& other) const
{
    return isSameFileWithSameContents(other) && changed == other.changed;
}
