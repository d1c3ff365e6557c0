#include "FileReplace.h"

#include "FileIdentity.h"
#include "FileNames.h"
#include "HiddenName.h"
#include "PosixFiles.h"
#include "RenameFlags.h"
#include "ReplaceCalls.h"
#include "UniqueFd.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::error_code unless(bool done)
{
    return done ? std::error_code() : lastSystemError();
}

// By a descriptor that reads nothing and follows no link, as any kind of
// file can be held so.
class PosixHeldFile final : public HeldFile {
public:
    explicit PosixHeldFile(UniqueFd fd, const FileIdentity& identity)
        : m_fd(std::move(fd)), m_identity(identity)
    {}

    bool isAt(const QString& path) const override
    {
        struct stat atName {};
        return ::lstat(encodeFileName(path).constData(), &atName) == 0 &&
               FileIdentity::of(atName).isSameFile(m_identity);
    }

private:
    UniqueFd m_fd; // keeps the identity from passing to another file
    FileIdentity m_identity;
};

class PosixReplaceCalls final : public ReplaceCalls {
public:
    PosixReplaceCalls(const QString& folder, const QString& name) : m_folder(folder), m_name(name)
    {}

    std::error_code writeDraft(QByteArrayView bytes) override
    {
        QString made;
        if (const std::error_code error = makeUnderHiddenName(
                m_name,
                [&](const QString& hidden) {
                    // Made by hand rather than by mkstemp, whose files are 0600.
                    m_draft.reset(::open(encodeFileName(composePath(m_folder, hidden)).constData(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                         0666));
                    return unless(m_draft.isOpen());
                },
                made))
            return error;
        m_draftPath = composePath(m_folder, made);
        if (const std::error_code written = writeEverything(m_draft.get(), bytes)) {
            ::unlink(encodeFileName(m_draftPath).constData());
            return written;
        }
        if (::fsync(m_draft.get()) != 0) {
            const std::error_code synced = lastSystemError();
            ::unlink(encodeFileName(m_draftPath).constData());
            return synced;
        }
        return {};
    }

    const QString& draftPath() const override { return m_draftPath; }

    bool isDraftAt(const QString& path, QByteArrayView bytes) override
    {
        const QByteArray encoded = encodeFileName(path);
        struct stat atName {};
        struct stat ours {};
        if (::lstat(encoded.constData(), &atName) != 0 || ::fstat(m_draft.get(), &ours) != 0 ||
            !FileIdentity::of(atName).isSameFile(FileIdentity::of(ours)))
            return false;
        // Another program may have written into the draft at the name.
        const UniqueFd file(::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        QByteArray read(bytes.size() + 1, Qt::Uninitialized);
        qsizetype got = 0;
        while (file.isOpen() && got < read.size()) {
            const ssize_t count =
                ::read(file.get(), read.data() + got, static_cast<size_t>(read.size() - got));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            got += count;
        }
        return file.isOpen() && QByteArrayView(read.constData(), got) == bytes;
    }

    std::unique_ptr<HeldFile> hold(const QString& path) override
    {
        UniqueFd fd(::open(encodeFileName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (!fd.isOpen() || ::fstat(fd.get(), &status) != 0)
            return nullptr;
        return std::make_unique<PosixHeldFile>(std::move(fd), FileIdentity::of(status));
    }

    std::error_code renameNoReplace(const QString& from, const QString& to) override
    {
        const QByteArray source = encodeFileName(from);
        const QByteArray target = encodeFileName(to);
        const std::error_code renamed =
            unless(::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                               RENAME_NOREPLACE) == 0);
        if (!renameFlagRefused(renamed))
            return renamed;
        // By a link where the file system refuses the flag, which fails
        // where a file stands at the name.
        if (::link(source.constData(), target.constData()) != 0)
            return lastSystemError();
        ::unlink(source.constData());
        return {};
    }

    std::error_code exchange(const QString& one, const QString& other) override
    {
        return unless(::renameat2(AT_FDCWD, encodeFileName(one).constData(), AT_FDCWD,
                                  encodeFileName(other).constData(), RENAME_EXCHANGE) == 0);
    }

    std::error_code setAside(const QString& from, const QString& to) override
    {
        return unless(::rename(encodeFileName(from).constData(), encodeFileName(to).constData()) ==
                      0);
    }

    std::error_code remove(const QString& path) override
    {
        return unless(::unlink(encodeFileName(path).constData()) == 0);
    }

    void syncFolder(const QString& folder) override
    {
        static_cast<void>(syncFolderEntries(encodeFileName(folder)));
    }

    // By a read lease, which the kernel refuses while anyone has the file
    // open for writing and breaks when anyone opens it so; its signal is one
    // ignored by default.
    std::error_code watchForWriters(const QString& path) override
    {
        stopWatching();
        UniqueFd file(::open(encodeFileName(path).constData(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file.isOpen())
            return lastSystemError();
        if (::fcntl(file.get(), F_SETSIG, SIGURG) != 0 ||
            ::fcntl(file.get(), F_SETLEASE, F_RDLCK) != 0)
            return errno == EAGAIN ? std::error_code(ReplaceError::OpenForWriting)
                                   : lastSystemError();
        m_watched = std::move(file);
        return {};
    }

    bool writerCame() override
    {
        return m_watched.isOpen() && ::fcntl(m_watched.get(), F_GETLEASE) != F_RDLCK;
    }

    void stopWatching() override
    {
        if (m_watched.isOpen())
            ::fcntl(m_watched.get(), F_SETLEASE, F_UNLCK);
        m_watched.reset();
    }

private:
    const QString& m_folder;
    const QString& m_name;
    QString m_draftPath;
    UniqueFd m_draft;
    UniqueFd m_watched; // leased while it is watched
};

} // namespace

std::unique_ptr<ReplaceCalls> systemReplaceCalls(const QString& folder, const QString& name)
{
    return std::make_unique<PosixReplaceCalls>(folder, name);
}
