/*
 * Turns single Win32 and native NT calls into std::error_code results, with what they read handed
 * back through reference parameters. Paths go through widePath on their way in, and a failure's
 * reason is read at once, before another call can overwrite the thread's last error. Functions
 * that take a HANDLE borrow it and leave it open, while those that open a file or stream put it
 * into the caller's UniqueHandle.
 */
#include "WindowsPrimitives.h"

#include "FileNames.h"

#include <cstring>
#include <memory>
#include <type_traits>
#include <winternl.h>

namespace win {

namespace {

// The system call runs as the argument, so its last error is read while the temporaries of the
// caller's expression, such as a wide path, still live; freeing them cannot overwrite it.
std::error_code unless(bool succeeded)
{
    return succeeded ? std::error_code() : lastWindowsError();
}

// The reason is taken before the old handle's close can change it.
std::error_code opened(HANDLE handle, UniqueHandle& file)
{
    const std::error_code error =
        handle == INVALID_HANDLE_VALUE ? lastWindowsError() : std::error_code();
    // A failure stores INVALID_HANDLE_VALUE here, so whatever file held before is closed either
    // way.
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
    // CREATE_NEW checks for the name and takes it in one step, so no other program can slip a file
    // in between.
    return opened(
        ::CreateFileW(widePath(path).c_str(), access, 0, nullptr, CREATE_NEW, attributes, nullptr),
        file);
}

std::error_code read(HANDLE file, std::span<char> buffer, qsizetype& count)
{
    DWORD got = 0;
    if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
        return lastWindowsError();
    // At the end of a file ReadFile succeeds with got at 0, so the end is no error; a failed read
    // leaves count untouched.
    count = got;
    return {};
}

std::error_code flush(HANDLE file)
{
    return unless(::FlushFileBuffers(file));
}

std::error_code renameNoReplace(const QString& from, const QString& to, WriteThrough writeThrough)
{
    // Without MOVEFILE_REPLACE_EXISTING a taken name fails the call, and without
    // MOVEFILE_COPY_ALLOWED so does moving a file to another volume, which would otherwise become
    // a copy.
    const DWORD flags = writeThrough == WriteThrough::Yes ? MOVEFILE_WRITE_THROUGH : 0;
    return unless(::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), flags));
}

std::error_code seekToStart(HANDLE file)
{
    LARGE_INTEGER start{};
    return unless(::SetFilePointerEx(file, start, nullptr, FILE_BEGIN));
}

std::error_code sizeOf(HANDLE file, qint64& size)
{
    LARGE_INTEGER got{};
    if (!::GetFileSizeEx(file, &got))
        return lastWindowsError();
    size = got.QuadPart;
    return {};
}

bool isDiskFile(HANDLE file)
{
    // A failed query gives FILE_TYPE_UNKNOWN, so it answers false too.
    return ::GetFileType(file) == FILE_TYPE_DISK;
}

// The new name goes as a whole path: Wine reads a bare name against the
// current folder, not the file's.
std::error_code renameByHandle(HANDLE file, const QString& path)
{
    const std::wstring name = widePath(path);
    // Counted in bytes without the closing NUL: 20 characters give 40. The record itself already
    // has room for one character of FileName, and that is where the NUL fits.
    const size_t nameBytes = name.size() * sizeof(wchar_t);
    // Zeroed, so that the name ends in the NUL the system also reads.
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* const rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, name.data(), nameBytes);
    return unless(::SetFileInformationByHandle(file, FileRenameInfo, rename,
                                               static_cast<DWORD>(buffer.size())));
}

std::error_code deleteByHandle(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return unless(
        ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition));
}

std::error_code identityAt(const QString& path, FileIdentity& identity)
{
    UniqueHandle file;
    if (const std::error_code error =
            openHeld(path, FILE_READ_ATTRIBUTES, shareAll, theEntry, file))
        return error;
    // The handle closes on return, so this describes one moment: the file may be deleted and its
    // index reused right after.
    return FileIdentity::of(file.get(), identity);
}
std::error_code deleteName(const QString& path)
{
    // A symbolic link at path goes itself, not the file it leads to.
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

// A search handle must be closed by FindClose, not CloseHandle, so UniqueHandle cannot own it.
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
    // Failure is INVALID_HANDLE_VALUE, not null, and unique_ptr would take that for a handle to
    // close, so it is sorted out first.
    if (search == INVALID_HANDLE_VALUE)
        return lastWindowsError();
    const UniqueSearch owned(search);
    // The search has already filled entry with the first name, so that one is handled before
    // FindNextFileW is asked; continue also goes on to that call.
    do {
        const QString name = QString::fromWCharArray(entry.cFileName);
        if (name == u"." || name == u"..")
            continue;
        if (!each(name, entry.dwFileAttributes))
            return std::make_error_code(std::errc::operation_canceled);
    } while (::FindNextFileW(search, &entry));
    // Read straight after the failed FindNextFileW; owned closes the search only on return, too
    // late to change the number.
    const DWORD error = ::GetLastError();
    return error == ERROR_NO_MORE_FILES ? std::error_code() : windowsError(error);
}

std::error_code identityOf(HANDLE file, FileIdentity& identity)
{
    return FileIdentity::of(file, identity);
}

std::error_code attributesAt(const QString& path, DWORD& attributes)
{
    // On failure the caller's attributes are left holding INVALID_FILE_ATTRIBUTES.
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

namespace {

constexpr NTSTATUS succeeded = 0;

// Native calls hand back a status instead of setting the last error; as a Win32 number it compares
// with std::errc like the other errors here.
std::error_code ntError(NTSTATUS status)
{
    return windowsError(::RtlNtStatusToDosError(status));
}

} // namespace

std::error_code streamsOf(HANDLE file, std::vector<QString>& names)
{
    std::vector<char> buffer(4096);
    // The call does not tell the size it needs, so the buffer doubles on ERROR_MORE_DATA, from
    // 4096 bytes to 16 MiB in twelve steps; if that is still too small, the error is handed back.
    while (!::GetFileInformationByHandleEx(file, FileStreamInfo, buffer.data(),
                                           static_cast<DWORD>(buffer.size()))) {
        const DWORD error = ::GetLastError();
        // ERROR_HANDLE_EOF means there are no streams to list, as for a plain folder; the other
        // three are taken as a volume without streams.
        if (error == ERROR_HANDLE_EOF || error == ERROR_INVALID_PARAMETER ||
            error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED)
            return {};
        if (error != ERROR_MORE_DATA || buffer.size() >= (size_t(1) << 24))
            return windowsError(error);
        buffer.resize(buffer.size() * 2);
    }
    for (size_t at = 0;;) {
        const auto* const stream = reinterpret_cast<const FILE_STREAM_INFO*>(buffer.data() + at);
        const QString name =
            QString::fromWCharArray(stream->StreamName, stream->StreamNameLength / sizeof(WCHAR));
        // Names are added to what the caller's list already holds.
        if (!name.isEmpty() && name != QStringLiteral("::$DATA"))
            names.push_back(name);
        if (stream->NextEntryOffset == 0)
            return {};
        // The offset counts from this record's start, not the buffer's, so it is added up; 0 marks
        // the last record.
        at += stream->NextEntryOffset;
    }
}

std::error_code openStream(HANDLE file, const QString& name, ACCESS_MASK access,
                           StreamOpening opening, UniqueHandle& stream)
{
    const ULONG disposition = opening == StreamOpening::Existing ? FILE_OPEN : FILE_CREATE;
    // objectName points into wide, and attributes at objectName, so all three must stay unchanged
    // until NtCreateFile returns.
    std::wstring wide = name.toStdWString();
    UNICODE_STRING objectName{};
    objectName.Buffer = wide.data();
    // Length is in bytes, without a NUL: ":Zone.Identifier:$DATA" has 22 characters and gives 44.
    objectName.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    objectName.MaximumLength = objectName.Length;
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &objectName, OBJ_CASE_INSENSITIVE, file, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE opened = INVALID_HANDLE_VALUE;
    // The synchronous option requires SYNCHRONIZE access, and ReadFile and WriteFile without an
    // OVERLAPPED, as used here, rely on a synchronous handle.
    const NTSTATUS result =
        ::NtCreateFile(&opened, access | SYNCHRONIZE, &attributes, &status, nullptr,
                       FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ, disposition,
                       FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE, nullptr, 0);
    if (result != succeeded)
        return ntError(result);
    // Reached only on success; unlike opened, a failure leaves stream as it was.
    stream.reset(opened);
    return {};
}

} // namespace win
