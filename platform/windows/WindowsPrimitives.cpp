#include "WindowsPrimitives.h"

#include "FileNames.h"

#include <memory>
#include <type_traits>

namespace win {

namespace {

std::error_code unless(bool succeeded)
{
    return succeeded ? std::error_code() : lastWindowsError();
}

// The reason is taken before the old handle's close can change it.
std::error_code opened(HANDLE handle, UniqueHandle& file)
{
    const std::error_code error =
        handle == INVALID_HANDLE_VALUE ? lastWindowsError() : std::error_code();
    file.reset(handle);
    return error;
}

} // namespace

std::error_code openHeld(const QString& path, DWORD access, DWORD sharing, DWORD flags,
                         UniqueHandle& file)
{
    return opened(::CreateFileW(widePath(path).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                flags, nullptr),
                  file);
}

std::error_code createNew(const QString& path, DWORD access, DWORD attributes, UniqueHandle& file)
{
    return opened(
        ::CreateFileW(widePath(path).c_str(), access, 0, nullptr, CREATE_NEW, attributes, nullptr),
        file);
}

std::error_code read(HANDLE file, std::span<char> buffer, qsizetype& count)
{
    DWORD got = 0;
    if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
        return lastWindowsError();
    count = got;
    return {};
}

std::error_code flush(HANDLE file)
{
    return unless(::FlushFileBuffers(file));
}

std::error_code renameNoReplace(const QString& from, const QString& to, WriteThrough writeThrough)
{
    const DWORD flags = writeThrough == WriteThrough::Yes ? MOVEFILE_WRITE_THROUGH : 0;
    return unless(::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), flags));
}

std::error_code deleteName(const QString& path)
{
    return unless(::DeleteFileW(widePath(path).c_str()));
}

std::error_code removeFolder(const QString& path)
{
    return unless(::RemoveDirectoryW(widePath(path).c_str()));
}

std::error_code makeFolder(const QString& path)
{
    return unless(::CreateDirectoryW(widePath(path).c_str(), nullptr));
}

namespace {

struct SearchCloser {
    void operator()(HANDLE search) const { ::FindClose(search); }
};
using UniqueSearch = std::unique_ptr<std::remove_pointer_t<HANDLE>, SearchCloser>;

} // namespace

std::error_code eachEntryIn(const QString& folder, const EachEntry& each)
{
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        ::FindFirstFileExW(widePath(composePath(folder, QStringLiteral("*"))).c_str(),
                           FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return lastWindowsError();
    const UniqueSearch owned(search);
    do {
        const QString name = QString::fromWCharArray(entry.cFileName);
        if (name == u"." || name == u"..")
            continue;
        if (!each(name, entry.dwFileAttributes))
            return std::make_error_code(std::errc::operation_canceled);
    } while (::FindNextFileW(search, &entry));
    const DWORD error = ::GetLastError();
    return error == ERROR_NO_MORE_FILES ? std::error_code() : windowsError(error);
}

std::error_code identityOf(HANDLE file, FileIdentity& identity)
{
    return FileIdentity::of(file, identity);
}

std::error_code attributesAt(const QString& path, DWORD& attributes)
{
    attributes = ::GetFileAttributesW(widePath(path).c_str());
    return unless(attributes != INVALID_FILE_ATTRIBUTES);
}

std::error_code setAttributesAt(const QString& path, DWORD attributes)
{
    return unless(::SetFileAttributesW(widePath(path).c_str(), attributes));
}

std::error_code basicInfoOf(HANDLE file, FILE_BASIC_INFO& info)
{
    return unless(::GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info));
}

std::error_code setBasicInfo(HANDLE file, const FILE_BASIC_INFO& info)
{
    // The system's parameter is not const, but it only reads the record.
    FILE_BASIC_INFO given = info;
    return unless(::SetFileInformationByHandle(file, FileBasicInfo, &given, sizeof given));
}

} // namespace win
