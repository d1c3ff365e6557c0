#pragma once

#include "FileIdentity.h"
#include "UniqueFd.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <span>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>

// The POSIX calls the file operations are made of, shared by the move, the
// replace and the folder tree: each does one thing to a name in a folder
// held open (or, with AT_FDCWD, to a path) or to a file held open, follows
// no link at the name, and hands back the system's reason. Which runs when,
// and what a failure leaves to undo, is decided above them.

// errno as an error code.
std::error_code lastSystemError();

// Writes all of bytes, going on after short writes and interruptions: at the
// file's offset, or from the offset `at` on without moving it.
[[nodiscard]] std::error_code writeEverything(int fd, QByteArrayView bytes);
[[nodiscard]] std::error_code writeEverything(int fd, QByteArrayView bytes, off_t at);

// Makes a folder's entries durable.
[[nodiscard]] std::error_code syncFolderEntries(const QByteArray& folder);
// The same for a folder held open, by any kind of descriptor (O_PATH too).
[[nodiscard]] std::error_code syncFolderEntries(int folder);

// A descriptor of whatever stands at the name, reading nothing (O_PATH):
// enough to know the file while it is held. Not open where it failed.
[[nodiscard]] UniqueFd openHeld(int folder, const char* name);
// The plain file at the name opened for reading, without waiting on a fifo.
[[nodiscard]] UniqueFd openToRead(int folder, const char* name);
// A new file at the name, which must not stand yet (std::errc::file_exists).
[[nodiscard]] std::error_code createNewFile(int folder, const char* name, mode_t mode,
                                            UniqueFd& file);

// The folder at the name, held (O_PATH) or open to be read and given its
// attributes; anything but a folder is not_a_directory. A link at the name is
// followed only where asked: a folder the user chose may be one, while one
// put below it would lead a step elsewhere (too_many_symbolic_link_levels).
enum class FolderAccess { Held, Read };
enum class LinkAtName { NotFollowed, Followed };
[[nodiscard]] UniqueFd openFolder(int folder, const char* name, FolderAccess access,
                                  LinkAtName link = LinkAtName::NotFollowed);
// A new folder at the name, which must not stand yet.
[[nodiscard]] std::error_code makeFolder(int folder, const char* name, mode_t mode);
// Each name in a folder opened to be read, which the listing owns, but "."
// and ".."; each(name) may stop it by handing back false. An error of the
// reading itself is handed back; a stop is std::errc::operation_canceled.
using EachName = std::function<bool(const char* name)>;
[[nodiscard]] std::error_code eachNameIn(UniqueFd folder, const EachName& each);

// Reads into buffer from the offset `at`, going on after interruptions;
// count is 0 at the end of the file.
[[nodiscard]] std::error_code readAt(int fd, std::span<char> buffer, off_t at, qsizetype& count);

// The file's data and records to the disk; every file of its file system at once.
[[nodiscard]] std::error_code syncFile(int fd);
[[nodiscard]] std::error_code syncFileSystem(int fd);

// Renames that replace nothing (std::errc::file_exists where a name stands),
// that trade two names in one step, and, only onto a name of one's own, that
// replace what stands there; renameFlagRefused() tells a flag refused.
[[nodiscard]] std::error_code renameNoReplace(int fromFolder, const char* from, int toFolder,
                                              const char* to);
[[nodiscard]] std::error_code exchangeNames(int folder, const char* one, int otherFolder,
                                            const char* other);
[[nodiscard]] std::error_code renameReplacing(int fromFolder, const char* from, int toFolder,
                                              const char* to);
// A second name of the file, which fails where a name stands.
[[nodiscard]] std::error_code linkName(int fromFolder, const char* from, int toFolder,
                                       const char* to);
[[nodiscard]] std::error_code unlinkName(int folder, const char* name);
// The empty folder at the name goes.
[[nodiscard]] std::error_code removeFolder(int folder, const char* name);

// Where the link at the name points; invalid_argument when it is no link.
[[nodiscard]] std::error_code readLink(int folder, const char* name, QByteArray& target);
// A new link at the name, pointing at target.
[[nodiscard]] std::error_code makeLink(const QByteArray& target, int folder, const char* name);

// Which file stands at the name, or a descriptor holds; its whole status.
[[nodiscard]] std::error_code identityAt(int folder, const char* name, FileIdentity& identity);
[[nodiscard]] std::error_code identityOf(int fd, FileIdentity& identity);
[[nodiscard]] std::error_code statusAt(int folder, const char* name, struct stat& status);
[[nodiscard]] std::error_code statusOf(int fd, struct stat& status);

// A read lease is refused while anyone has the file open for writing
// (EAGAIN) and broken by anyone who opens it so; its holder only has to
// look. Other errors say that this file system or this user has no leases.
// The signal that announces a break is one whose default is to be ignored,
// since the default one would end the program.
[[nodiscard]] std::error_code takeReadLease(int fd);
[[nodiscard]] bool leaseBroken(int fd);
void dropLease(int fd);
