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

// The name in its folder of a path the replace gives: every one is a name
// composed with the replace's folder.
QByteArray nameIn(const QString& path)
{
    const QByteArray encoded = encodeFileName(path);
    return encoded.mid(encoded.lastIndexOf('/') + 1);
}

// The replace's folder, held open from its first call on, as the move holds
// its folders: every later call acts in that very folder even when another
// program renames it meanwhile.
class HeldFolder {
public:
    explicit HeldFolder(const QString& path) : m_path(path) {}

    // The folder's descriptor, or its reason in error where it cannot be
    // opened (the name links are followed at, as the user chose it).
    [[nodiscard]] int fd(std::error_code& error)
    {
        if (!m_fd.isOpen() && !m_error) {
            m_fd = openFolder(AT_FDCWD, encodeFileName(m_path).constData(), FolderAccess::Held,
                              LinkAtName::Followed);
            if (!m_fd.isOpen())
                m_error = lastSystemError();
        }
        error = m_error;
        return m_fd.get();
    }

private:
    const QString& m_path;
    UniqueFd m_fd; // O_PATH
    std::error_code m_error;
};

// By a descriptor that reads nothing and follows no link, as any kind of
// file can be held so.
class PosixHeldFile final : public HeldFile {
public:
    PosixHeldFile(UniqueFd fd, const FileIdentity& identity, HeldFolder& folder)
        : m_fd(std::move(fd)), m_identity(identity), m_folder(folder)
    {}

    bool isAt(const QString& path) const override
    {
        std::error_code error;
        const int folder = m_folder.fd(error);
        FileIdentity atName;
        return !error && !identityAt(folder, nameIn(path).constData(), atName) &&
               atName.isSameFile(m_identity);
    }

private:
    UniqueFd m_fd; // keeps the identity from passing to another file
    FileIdentity m_identity;
    HeldFolder& m_folder;
};

// Every call acts on a name in the folder held, never on a path.
class PosixReplaceCalls final : public ReplaceCalls {
public:
    PosixReplaceCalls(const QString& folder, const QString& name)
        : m_folder(folder), m_name(name), m_held(folder)
    {}

    std::error_code writeDraft(QByteArrayView bytes) override
    {
        std::error_code error;
        const int folder = m_held.fd(error);
        if (error)
            return error;
        QString made;
        // Made by hand rather than by mkstemp, whose files are 0600.
        if (const std::error_code failed = makeUnderHiddenName(
                m_name,
                [&](const QString& hidden) {
                    return createNewFile(folder, encodeFileName(hidden).constData(), 0666, m_draft);
                },
                made))
            return failed;
        m_draftPath = composePath(m_folder, made);
        std::error_code written = writeEverything(m_draft.get(), bytes);
        if (!written)
            written = syncFile(m_draft.get());
        if (written)
            static_cast<void>(unlinkName(folder, encodeFileName(made).constData()));
        return written;
    }

    const QString& draftPath() const override { return m_draftPath; }

    bool isDraftAt(const QString& path, QByteArrayView bytes) override
    {
        std::error_code error;
        const int folder = m_held.fd(error);
        const QByteArray name = nameIn(path);
        FileIdentity atName;
        FileIdentity ours;
        if (error || identityAt(folder, name.constData(), atName) ||
            identityOf(m_draft.get(), ours) || !atName.isSameFile(ours))
            return false;
        // Another program may have written into the draft at the name.
        const UniqueFd file = openToRead(folder, name.constData());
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
        std::error_code error;
        const int folder = m_held.fd(error);
        UniqueFd fd = error ? UniqueFd() : openHeld(folder, nameIn(path).constData());
        FileIdentity identity;
        if (!fd.isOpen() || identityOf(fd.get(), identity))
            return nullptr;
        return std::make_unique<PosixHeldFile>(std::move(fd), identity, m_held);
    }

    std::error_code renameNoReplace(const QString& from, const QString& to) override
    {
        return inFolder(from, to, [](int folder, const char* source, const char* target) {
            const std::error_code renamed = ::renameNoReplace(folder, source, folder, target);
            if (!renameFlagRefused(renamed))
                return renamed;
            // By a link where the file system refuses the flag, which fails
            // where a file stands at the name.
            if (const std::error_code linked = linkName(folder, source, folder, target))
                return linked;
            static_cast<void>(unlinkName(folder, source));
            return std::error_code();
        });
    }

    std::error_code exchange(const QString& one, const QString& other) override
    {
        return inFolder(one, other, [](int folder, const char* first, const char* second) {
            return exchangeNames(folder, first, folder, second);
        });
    }

    std::error_code setAside(const QString& from, const QString& to) override
    {
        return inFolder(from, to, [](int folder, const char* source, const char* target) {
            return renameReplacing(folder, source, folder, target);
        });
    }

    std::error_code remove(const QString& path) override
    {
        std::error_code error;
        const int folder = m_held.fd(error);
        return error ? error : unlinkName(folder, nameIn(path).constData());
    }

    // The folder held, whatever its name is by now.
    void syncFolder(const QString&) override
    {
        std::error_code error;
        const int folder = m_held.fd(error);
        if (!error)
            static_cast<void>(syncFolderEntries(folder));
    }

    // By a read lease, which the kernel refuses while anyone has the file
    // open for writing and breaks when anyone opens it so.
    std::error_code watchForWriters(const QString& path) override
    {
        stopWatching();
        std::error_code error;
        const int folder = m_held.fd(error);
        if (error)
            return error;
        UniqueFd file = openToRead(folder, nameIn(path).constData());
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
    // Two names in the folder held, acted on by act(folder, one, other).
    template <typename Act>
    std::error_code inFolder(const QString& one, const QString& other, const Act& act)
    {
        std::error_code error;
        const int folder = m_held.fd(error);
        if (error)
            return error;
        return act(folder, nameIn(one).constData(), nameIn(other).constData());
    }

    const QString& m_folder;
    const QString& m_name;
    HeldFolder m_held;
    QString m_draftPath;
    UniqueFd m_draft;
    UniqueFd m_watched; // leased while it is watched
};

} // namespace

std::unique_ptr<ReplaceCalls> systemReplaceCalls(const QString& folder, const QString& name)
{
    return std::make_unique<PosixReplaceCalls>(folder, name);
}
