#pragma once

#include "WindowsFiles.h"

#include <QString>

#include <functional>
#include <span>
#include <system_error>
#include <vector>
#include <windows.h>

// The Win32 calls the file operations are made of, shared by the move, the
// replace and the folder tree: each does one thing to a path or to a file
// held open and hands back the system's reason. Which runs when, with which
// access and sharing, and what a failure leaves to undo, is decided above
// them. Their own namespace keeps them from the operations' own helpers.
namespace win {

// How a name is opened. The entry itself, never what a link there leads to,
// a folder too; the same for a file only, a folder refused; or the folder or
// file a link at the name leads to.
inline constexpr DWORD theEntry = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
inline constexpr DWORD theFileEntry = FILE_FLAG_OPEN_REPARSE_POINT;
inline constexpr DWORD followed = FILE_FLAG_BACKUP_SEMANTICS;

// A sharing that keeps no other program from anything.
inline constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What stands at path, opened with the access, the sharing and the flags
// asked for; not open where it failed.
[[nodiscard]] std::error_code openHeld(const QString& path, DWORD access, DWORD sharing,
                                       DWORD flags, UniqueHandle& file);
// A new file at path, which must not stand yet (std::errc::file_exists),
// shared with nobody.
[[nodiscard]] std::error_code createNew(const QString& path, DWORD access, DWORD attributes,
                                        UniqueHandle& file);

// One read at the file's offset into buffer; count is 0 at its end.
[[nodiscard]] std::error_code read(HANDLE file, std::span<char> buffer, qsizetype& count);
// All of bytes at the file's offset, going on after short writes.
using ::writeEverything;
// The file's data and records to the disk.
[[nodiscard]] std::error_code flush(HANDLE file);
// The file's offset back to its start; its size.
[[nodiscard]] std::error_code seekToStart(HANDLE file);
[[nodiscard]] std::error_code sizeOf(HANDLE file, qint64& size);
// Whether the handle holds a file on a disk, not a device or a pipe.
[[nodiscard]] bool isDiskFile(HANDLE file);

// A rename by name that replaces nothing, a file or a folder, even an empty
// one; written through to the disk before it returns only where asked.
enum class WriteThrough { No, Yes };
[[nodiscard]] std::error_code renameNoReplace(const QString& from, const QString& to,
                                              WriteThrough writeThrough);
// Renames the file a handle holds to path, replacing nothing; the handle
// needs DELETE access. Being the handle's file, it cannot be another that
// took the old name meanwhile.
[[nodiscard]] std::error_code renameByHandle(HANDLE file, const QString& path);

// The file at path goes; the empty folder at path goes.
[[nodiscard]] std::error_code deleteName(const QString& path);
// Marks the file a handle holds for deletion when the handle closes; the
// handle needs DELETE access.
[[nodiscard]] std::error_code deleteByHandle(HANDLE file);
[[nodiscard]] std::error_code removeFolder(const QString& path);
// A new folder at path, which must not stand yet.
[[nodiscard]] std::error_code makeFolder(const QString& path);

// Each name in the folder at path but "." and "..", with its attribute word;
// each(name, attributes) may stop the listing by handing back false. An
// error of the listing itself is handed back; a stop is
// std::errc::operation_canceled.
using EachEntry = std::function<bool(const QString& name, DWORD attributes)>;
[[nodiscard]] std::error_code eachEntryIn(const QString& folder, const EachEntry& each);

// Which file a handle holds; which one stands at path, by a handle that
// keeps no other program from anything and follows no link.
[[nodiscard]] std::error_code identityOf(HANDLE file, FileIdentity& identity);
[[nodiscard]] std::error_code identityAt(const QString& path, FileIdentity& identity);
// Whether a handle holds the very entry a path names, no link (see
// WindowsFiles.h).
using ::holdsTheEntryAt;

// The attribute word of what stands at path, and a new one for it.
[[nodiscard]] std::error_code attributesAt(const QString& path, DWORD& attributes);
[[nodiscard]] std::error_code setAttributesAt(const QString& path, DWORD attributes);
// The times and attribute word of a file held; a time or word of 0 given
// leaves that one as it is.
[[nodiscard]] std::error_code basicInfoOf(HANDLE file, FILE_BASIC_INFO& info);
[[nodiscard]] std::error_code setBasicInfo(HANDLE file, const FILE_BASIC_INFO& info);

// The names of a file's alternate data streams, as ":Zone.Identifier:$DATA";
// the unnamed one, the file's own bytes, is left out. None where the volume
// keeps no streams.
[[nodiscard]] std::error_code streamsOf(HANDLE file, std::vector<QString>& names);
// A stream of a file held open, named relative to that file's handle, so
// that a file renamed meanwhile cannot lend another's; shared for reading
// only: one that stands, or a new one where none stands yet.
enum class StreamOpening { Existing, New };
[[nodiscard]] std::error_code openStream(HANDLE file, const QString& name, ACCESS_MASK access,
                                         StreamOpening opening, UniqueHandle& stream);

} // namespace win
