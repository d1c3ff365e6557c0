#pragma once

#include <QByteArrayView>
#include <QString>

#include <string>
#include <system_error>
#include <utility>
#include <windows.h>

// Small pieces of Win32 file handling that the file operations share.

// A Win32 error number as an error code. MinGW's libstdc++ (GCC 12 on) reads
// std::system_category() as Win32's: the message is the system's, and the
// common numbers compare equal to their std::errc, as errno values do on
// POSIX, so that code above the platform tells reasons apart the same way.
std::error_code windowsError(DWORD error);
std::error_code lastWindowsError();

// A path for the wide-character calls. One that would pass MAX_PATH is made
// absolute and given the "\\?\" prefix, which lifts that limit without
// asking the system's long-path setting; shorter ones go as typed, so that
// the system reads them as it reads every other program's.
std::wstring widePath(const QString& path);

// The folder and the bare name of a path, split at its last separator, "\"
// or "/".
QString folderOf(const QString& path);
QString nameOf(const QString& path);

// Owns one Win32 file handle and closes it when it goes.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : m_handle(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept
        : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE))
    {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        reset(std::exchange(other.m_handle, INVALID_HANDLE_VALUE));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return m_handle; }
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

    void reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (isOpen())
            ::CloseHandle(m_handle);
        m_handle = handle;
    }

    // Hands the handle over; it is no longer closed here.
    HANDLE release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }

    // Closes now and tells whether the close succeeded.
    bool close()
    {
        const HANDLE handle = std::exchange(m_handle, INVALID_HANDLE_VALUE);
        return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle);
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// Writes all of bytes, going on after short writes.
[[nodiscard]] std::error_code writeEverything(HANDLE file, QByteArrayView bytes);

// What tells whether a file is still the one seen before: the same file
// (volume serial and file index) with the same size, last write time and
// creation time; operator== also asks the change time. A file index is
// reused as soon as its file is deleted, so a file saved in place of another
// can carry the other's index: its size and times stand guard beside it.
struct FileIdentity {
    DWORD volume = 0;
    quint64 index = 0;
    quint64 size = 0;
    qint64 written = 0;
    qint64 created = 0;
    qint64 changed = 0;
    DWORD attributes = 0;

    static std::error_code of(HANDLE file, FileIdentity& identity);

    // Only while both files are held open can the index alone tell them
    // apart: neither can be deleted and its index handed on meanwhile.
    bool isSameIndex(const FileIdentity& other) const;
    // A rename sets the change time, so a file checked after one can be
    // compared only by this.
    bool isSameFile(const FileIdentity& other) const;
    bool operator==(const FileIdentity& other) const;
};

// No error when the open handle holds the very entry path names, neither
// a link nor the file a link there leads to; otherwise
// std::errc::invalid_argument. Where the system shows a link only by
// following it (Wine, for a link of the file system below it), the name
// the handle was opened at tells.
[[nodiscard]] std::error_code holdsTheEntryAt(HANDLE file, const QString& path);
