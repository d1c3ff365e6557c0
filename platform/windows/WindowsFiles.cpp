#include "WindowsFiles.h"

#include <algorithm>
#include <limits>

namespace {

qint64 ticksOf(const LARGE_INTEGER& time)
{
    return time.QuadPart;
}

} // namespace

std::error_code windowsError(DWORD error)
{
    return {static_cast<int>(error), std::system_category()};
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

namespace {

// The system takes "/" for "\" too, and a name typed with it is split there.
qsizetype lastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

} // namespace

QString folderOf(const QString& path)
{
    const qsizetype separator = lastSeparator(path);
    return separator < 0 ? QStringLiteral(".") : path.left(separator);
}

QString nameOf(const QString& path)
{
    return path.mid(lastSeparator(path) + 1);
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
