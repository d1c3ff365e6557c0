#include "WindowsFiles.h"

#include <algorithm>
#include <limits>
#include <vector>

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
    identity.created = ticksOf(basic.CreationTime);
    identity.changed = ticksOf(basic.ChangeTime);
    identity.attributes = information.dwFileAttributes;
    return {};
}

bool FileIdentity::isSameIndex(const FileIdentity& other) const
{
    return volume == other.volume && index == other.index;
}

bool FileIdentity::isSameFile(const FileIdentity& other) const
{
    return isSameIndex(other) && size == other.size && written == other.written &&
           created == other.created;
}

bool FileIdentity::operator==(const FileIdentity& other) const
{
    return isSameFile(other) && changed == other.changed;
}

namespace {

// The name an open handle's file was reached at, from its volume's root:
// "\folder\name".
bool openedName(HANDLE file, std::wstring& name)
{
    // The longest path the system takes, in bytes, and the record's head.
    std::vector<char> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    auto* const info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
    if (!::GetFileInformationByHandleEx(file, FileNameInfo, info, DWORD(buffer.size())))
        return false;
    name.assign(info->FileName, info->FileNameLength / sizeof(wchar_t));
    return true;
}

bool sameNameIgnoringCase(const std::wstring& one, const std::wstring& other)
{
    return ::CompareStringOrdinal(one.c_str(), int(one.size()), other.c_str(), int(other.size()),
                                  TRUE) == CSTR_EQUAL;
}

} // namespace

std::error_code holdsTheEntryAt(HANDLE file, const QString& path)
{
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag))
        return lastWindowsError();
    if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return std::make_error_code(std::errc::invalid_argument);
    // The folder is reached as the file was, through whatever links lead to
    // it, so only a link at the name itself makes the two names differ.
    QString folderPath = folderOf(path);
    if (folderPath.endsWith(QLatin1Char(':'))) // "C:" alone is that drive's current folder
        folderPath += QLatin1Char('\\');
    const UniqueHandle folder(::CreateFileW(widePath(folderPath).c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                            nullptr));
    std::wstring fileName;
    std::wstring folderName;
    if (!folder.isOpen() || !openedName(file, fileName) || !openedName(folder.get(), folderName))
        return lastWindowsError();
    if (!folderName.ends_with(L'\\'))
        folderName += L'\\';
    return sameNameIgnoringCase(fileName, folderName + nameOf(path).toStdWString())
               ? std::error_code()
               : std::make_error_code(std::errc::invalid_argument);
}
