#include "FileReplace.h"

#include "FileIdentity.h"
#include "FileNames.h"
#include "HiddenName.h"
#include "PosixFiles.h"
#include "RenameFlags.h"
#include "ReplaceCalls.h"
#include "UniqueFd.h"

#include <fcntl.h>

namespace {

// Every call goes by path: the replace holds no folder open.
QByteArray pathBytes(const QString& path)
{
    return encodeFileName(path);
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
        FileIdentity atName;
        return !identityAt(AT_FDCWD, pathBytes(path).constData(), atName) &&
               atName.isSameFile(m_identity);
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
        // Made by hand rather than by mkstemp, whose files are 0600.
        if (const std::error_code error = makeUnderHiddenName(
                m_name,
                [&](const QString& hidden) {
                    return createNewFile(AT_FDCWD,
                                         pathBytes(composePath(m_folder, hidden)).constData(), 0666,
                                         m_draft);
                },
                made))
            return error;
        m_draftPath = composePath(m_folder, made);
        std::error_code written = writeEverything(m_draft.get(), bytes);
        if (!written)
            written = syncFile(m_draft.get());
        if (written)
            static_cast<void>(unlinkName(AT_FDCWD, pathBytes(m_draftPath).constData()));
        return written;
    }

    const QString& draftPath() const override { return m_draftPath; }

    bool isDraftAt(const QString& path, QByteArrayView bytes) override
    {
        const QByteArray encoded = pathBytes(path);
        FileIdentity atName;
        FileIdentity ours;
        if (identityAt(AT_FDCWD, encoded.constData(), atName) || identityOf(m_draft.get(), ours) ||
            !atName.isSameFile(ours))
            return false;
        // Another program may have written into the draft at the name.
        const UniqueFd file = openToRead(AT_FDCWD, encoded.constData());
        QByteArray read(bytes.size() + 1, Qt::Uninitialized);
        qsizetype got = 0;
        while (file.isOpen() && got < read.size()) {
            qsizetype count = 0;
            if (readAt(file.get(), std::span(read.data() + got, size_t(read.size() - got)),
                       off_t(got), count) ||
                count == 0)
                break;
            got += count;
        }
        return file.isOpen() && QByteArrayView(read.constData(), got) == bytes;
    }

    std::unique_ptr<HeldFile> hold(const QString& path) override
    {
        UniqueFd fd = openHeld(AT_FDCWD, pathBytes(path).constData());
        FileIdentity identity;
        if (!fd.isOpen() || identityOf(fd.get(), identity))
            return nullptr;
        return std::make_unique<PosixHeldFile>(std::move(fd), identity);
    }

    std::error_code renameNoReplace(const QString& from, const QString& to) override
    {
        const QByteArray source = pathBytes(from);
        const QByteArray target = pathBytes(to);
        const std::error_code renamed =
            ::renameNoReplace(AT_FDCWD, source.constData(), AT_FDCWD, target.constData());
        if (!renameFlagRefused(renamed))
            return renamed;
        // By a link where the file system refuses the flag, which fails
        // where a file stands at the name.
        if (const std::error_code linked =
                linkName(AT_FDCWD, source.constData(), AT_FDCWD, target.constData()))
            return linked;
        static_cast<void>(unlinkName(AT_FDCWD, source.constData()));
        return {};
    }

    std::error_code exchange(const QString& one, const QString& other) override
    {
        return exchangeNames(AT_FDCWD, pathBytes(one).constData(), AT_FDCWD,
                             pathBytes(other).constData());
    }

    std::error_code setAside(const QString& from, const QString& to) override
    {
        return renameReplacing(AT_FDCWD, pathBytes(from).constData(), AT_FDCWD,
                               pathBytes(to).constData());
    }

    std::error_code remove(const QString& path) override
    {
        return unlinkName(AT_FDCWD, pathBytes(path).constData());
    }

    void syncFolder(const QString& folder) override
    {
        static_cast<void>(syncFolderEntries(pathBytes(folder)));
    }

    // By a read lease, which the kernel refuses while anyone has the file
    // open for writing and breaks when anyone opens it so.
    std::error_code watchForWriters(const QString& path) override
    {
        stopWatching();
        UniqueFd file = openToRead(AT_FDCWD, pathBytes(path).constData());
        if (!file.isOpen())
            return lastSystemError();
        if (const std::error_code error = takeReadLease(file.get()))
            return error == std::errc::resource_unavailable_try_again
                       ? std::error_code(ReplaceError::OpenForWriting)
                       : error;
        m_watched = std::move(file);
        return {};
    }

    bool writerCame() override { return m_watched.isOpen() && leaseBroken(m_watched.get()); }

    void stopWatching() override
    {
        if (m_watched.isOpen())
            dropLease(m_watched.get());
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
