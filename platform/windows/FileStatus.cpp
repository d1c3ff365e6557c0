#include "FileStatus.h"

#include "FileNames.h"
#include "WindowsFiles.h"

bool pathExists(const QString& path)
{
    // The attributes are those of a link itself, so a link to nothing counts.
    return ::GetFileAttributesW(widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isReadOnlyFile(const QString& path)
{
    const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
    constexpr DWORD notAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & notAFile) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

namespace {

// No access asked, so that any file or folder opens whoever holds it;
// backup semantics, so that a folder opens at all.
UniqueHandle openAnything(const QString& path)
{
    return UniqueHandle(::CreateFileW(widePath(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

} // namespace

// Both are held open at once, so the index alone tells: neither is gone for good
// and its index handed on meanwhile, and a folder's times move with its entries.
bool namesSameFile(const QString& first, const QString& second)
{
    const UniqueHandle firstFile = openAnything(first);
    const UniqueHandle secondFile = openAnything(second);
    FileIdentity firstIdentity, secondIdentity;
    return firstFile.isOpen() && secondFile.isOpen() &&
           !FileIdentity::of(firstFile.get(), firstIdentity) &&
           !FileIdentity::of(secondFile.get(), secondIdentity) &&
           firstIdentity.isSameIndex(secondIdentity);
}

bool onOneFileSystem(const QString& firstFolder, const QString& secondFolder)
{
    const auto volumeOf = [](const QString& folder) {
        std::wstring volume(MAX_PATH + 1, L'\0');
        if (!::GetVolumePathNameW(widePath(folder).c_str(), volume.data(), DWORD(volume.size())))
            return QString();
        return QString::fromWCharArray(volume.c_str());
    };
    const QString first = volumeOf(firstFolder);
    return !first.isEmpty() && first.compare(volumeOf(secondFolder), Qt::CaseInsensitive) == 0;
}

bool folderTakesNewEntries(const QString& folder)
{
    // A folder's read-only attribute forbids nothing and its rights are
    // judged by the access lists with the user's groups: only making a file
    // tells. The probe is hidden, marked temporary, and gone when closed.
    const QString probe = composePath(folder, QStringLiteral(".veltrani-probe-%1-%2")
                                                  .arg(::GetCurrentProcessId())
                                                  .arg(::GetTickCount64()));
    const UniqueHandle file(::CreateFileW(
        widePath(probe).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file.isOpen())
        return true;
    const DWORD error = ::GetLastError();
    return error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT;
}
