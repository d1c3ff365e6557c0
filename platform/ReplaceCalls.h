#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <system_error>

// A file held open, so that it can be told from any other while it lives.
class HeldFile {
public:
    virtual ~HeldFile() = default;
    // Whether path names this very file.
    [[nodiscard]] virtual bool isAt(const QString& path) const = 0;
};

// What each system supplies to the one replace of a file (FileReplace.h):
// its calls, in the order the replace makes them. Each hands back the
// system's reason, which compares equal to its std::errc where one fits.
class ReplaceCalls {
public:
    virtual ~ReplaceCalls() = default;

    // Makes a new hidden draft beside the name, writes the bytes and makes
    // them durable. The draft stays open until the calls go, so that it can
    // be told from any other file. One that cannot be written whole is
    // removed; otherwise only remove() removes it.
    virtual std::error_code writeDraft(QByteArrayView bytes) = 0;
    [[nodiscard]] virtual const QString& draftPath() const = 0;
    // Whether path names the draft, holding exactly the bytes.
    [[nodiscard]] virtual bool isDraftAt(const QString& path, QByteArrayView bytes) = 0;

    // What stands at path, held; none where the system cannot tell files
    // apart so, or path names nothing.
    [[nodiscard]] virtual std::unique_ptr<HeldFile> hold(const QString& path) = 0;

    // A rename that replaces nothing: std::errc::file_exists when something
    // stands at the target.
    virtual std::error_code renameNoReplace(const QString& from, const QString& to) = 0;
    // The two trade names in one step; std::errc::function_not_supported
    // where the file system cannot.
    virtual std::error_code exchange(const QString& one, const QString& other) = 0;
    // Moves what stands at from, whatever it is, to a name nothing holds.
    virtual std::error_code setAside(const QString& from, const QString& to) = 0;
    virtual std::error_code remove(const QString& path) = 0;

    // Watches what stands at path, so that a program writing into it is
    // seen: ReplaceError::OpenForWriting while one has it open for writing;
    // no error once any later opening for writing shows (a lease) or is kept
    // out (the share mode); otherwise why none can be seen, and nothing is
    // watched. One file is watched at a time, until stopWatching().
    virtual std::error_code watchForWriters(const QString& path) = 0;
    // Whether a program opened the watched file for writing since.
    [[nodiscard]] virtual bool writerCame() = 0;
    // Lets writers in again at once.
    virtual void stopWatching() = 0;
    // Makes the folder's entries durable, where the system needs it.
    virtual void syncFolder(const QString& folder) = 0;
};

// The calls of the system built for.
[[nodiscard]] std::unique_ptr<ReplaceCalls> systemReplaceCalls(const QString& folder,
                                                               const QString& name);
