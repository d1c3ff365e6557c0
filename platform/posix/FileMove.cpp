#include "FileMove.h"

#include "FileAttributes.h"
#include "FileIdentity.h"
#include "FileNames.h"
#include "FilesLog.h"
#include "HiddenName.h"
#include "MoveSteps.h"
#include "MoveTransaction.h"
#include "PosixFiles.h"
#include "RenameFlags.h"
#include "UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <linux/magic.h>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

std::error_code unless(bool succeeded)
{
    return succeeded ? std::error_code() : lastSystemError();
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// A folder of the move, held open from the first step that needs it, so
// that every later step acts in that very folder even when another program
// renames it meanwhile. The moves of a group share it.
struct Folder {
    QByteArray path;
    UniqueFd fd;
    // Whether its file system is kept by this kernel alone (see
    // keptByThisKernel), once a move has asked: the same for every file made
    // in it, and for every file in it on its device.
    std::optional<bool> keptByThisKernel;
    // Whether leases on its files see every writer (see leasesSeeEveryWriter).
    std::optional<bool> leasesSeeEveryWriter;
    std::optional<dev_t> device;
    // Whether its files may be deleted, once a move of the group has asked.
    std::optional<std::error_code> writable;

    // Where set, a folder this one is below: it is opened from there.
    QByteArray base;

    std::error_code open()
    {
        if (fd.isOpen())
            return {};
        if (base.isEmpty()) {
            fd.reset(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            return unless(fd.isOpen());
        }
        return openFromBase();
    }

    // Each name below the base from the folder held before it, so that a
    // link put in place of any of them leads nowhere: O_NOFOLLOW refuses it.
    std::error_code openFromBase()
    {
        UniqueFd at(::open(base.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!at.isOpen())
            return lastSystemError();
        for (const QByteArray& name : path.mid(base.size()).split('/')) {
            if (name.isEmpty())
                continue;
            UniqueFd next(::openat(at.get(), name.constData(),
                                   O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.isOpen())
                return lastSystemError();
            at = std::move(next);
        }
        fd = std::move(at);
        return {};
    }
    // For messages and the test seam only.
    QByteArray pathOf(const QByteArray& name) const
    {
        return (path.endsWith('/') ? path : path + '/') + name;
    }
};

// The folders of a group's moves, each opened once for the whole group.
class PosixMoveFolders final : public MoveFolders {
public:
    void openBelow(const QString& folder) override
    {
        QByteArray base = encodeFileName(folder);
        while (base.size() > 1 && base.endsWith('/'))
            base.chop(1);
        m_bases.push_back(base);
    }

    std::shared_ptr<Folder> folder(const QByteArray& path)
    {
        std::shared_ptr<Folder>& held = m_folders[path];
        if (!held)
            held = std::make_shared<Folder>(Folder{path, {}, {}, {}, {}, {}, baseOf(path)});
        return held;
    }

    // Whether the folder is opened from a base, name by name.
    [[nodiscard]] bool opensBelowABase(const QByteArray& path) const
    {
        return !baseOf(path).isEmpty();
    }

private:
    QByteArray baseOf(const QByteArray& path) const
    {
        for (const QByteArray& base : m_bases)
            if (path.size() > base.size() && path.startsWith(base) &&
                (base.endsWith('/') || path[base.size()] == '/'))
                return base;
        return {};
    }

    std::map<QByteArray, std::shared_ptr<Folder>> m_folders;
    std::vector<QByteArray> m_bases;
};

std::error_code renameNoReplace(const Folder& from, const QByteArray& fromName, const Folder& to,
                                const QByteArray& toName)
{
    if (const std::error_code injected =
            MoveStepFaults::before(MoveStep::NewName, {from.pathOf(fromName), to.pathOf(toName)}))
        return injected;
    return ::renameNoReplace(from.fd.get(), fromName.constData(), to.fd.get(), toName.constData());
}

// Reads the file from `from` up to `end` or its end, and hands each block
// with its offset to each(); endOfFile, where given, is where the file ended,
// if it ended first.
std::error_code eachBlockOf(int fd, std::span<char> buffer, off_t from, off_t end,
                            const EachBlock& each, std::optional<off_t>* endOfFile = nullptr)
{
    for (off_t at = from; at < end;) {
        const size_t wanted = size_t(std::min<off_t>(off_t(buffer.size()), end - at));
        qsizetype count = 0;
        if (const std::error_code error = readAt(fd, buffer.first(wanted), at, count))
            return error;
        if (count == 0) {
            if (endOfFile != nullptr)
                *endOfFile = at;
            return {};
        }
        if (const std::error_code error = each(at, QByteArrayView(buffer.data(), count)))
            return error;
        at += count;
    }
    return {};
}

// Reads a file's data block by block, leaving out its holes, and hands each
// block with its offset to each(), which may stop the reading with an error.
// status is the file's as lately seen; length becomes its length as read.
std::error_code forEachBlock(int fd, const struct stat& status, std::span<char> buffer,
                             const EachBlock& each, qint64& length)
{
    // A file whose blocks cover its length has no holes to look for: read
    // on to its end, three calls fewer for a small file, and the end read is
    // its length.
    std::optional<off_t> endOfFile;
    if (status.st_blocks * 512 >= status.st_size) {
        if (const std::error_code error =
                eachBlockOf(fd, buffer, 0, std::numeric_limits<off_t>::max(), each, &endOfFile))
            return error;
        length = *endOfFile;
        return {};
    }
    off_t position = 0;
    for (;;) {
        off_t data = ::lseek(fd, position, SEEK_DATA);
        off_t end = 0;
        if (data < 0 && errno == ENXIO) // only a hole, if anything, up to the end
            break;
        if (data >= 0) {
            end = ::lseek(fd, data, SEEK_HOLE);
            if (end < 0)
                return lastSystemError();
        } else if (errno == EINVAL || errno == EOPNOTSUPP) {
            data = position; // no holes known here: all of it is data
            end = std::numeric_limits<off_t>::max();
        } else {
            return lastSystemError();
        }
        if (const std::error_code error = eachBlockOf(fd, buffer, data, end, each, &endOfFile))
            return error;
        if (endOfFile) // sooner than its holes said
            break;
        position = end;
    }
    // A hole may end it.
    struct stat after {};
    if (::fstat(fd, &after) != 0)
        return lastSystemError();
    length = after.st_size;
    return {};
}

// File systems whose files live in this machine's kernel alone, with no
// server elsewhere: a file server's, or a FUSE file system's (ntfs-3g and
// exFAT's on a stick among them). Only there do leases see every writer (not
// the server's other clients, nor writes through a FUSE system's backing
// folder), and only there does a syncfs() commit what was written: the kernel
// does not pass it on to a FUSE server, and a network server owes it nothing.
bool keptByThisKernel(int fd)
{
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0)
        return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case FUSE_SUPER_MAGIC:
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case V9FS_MAGIC:
    case CEPH_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
        return false;
    default:
        return true;
    }
}

// Whether a lease on a file, and its change time, show every writer: only
// where this kernel alone keeps the file and no other folder reaches it. An
// overlay's files are written unseen through its upper and lower folders,
// which are plain folders of other file systems; whatever is written there
// breaks no lease on the overlay's file and moves none of its times.
bool leasesSeeEveryWriter(int fd)
{
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0)
        return false;
    return static_cast<unsigned long>(system.f_type) != OVERLAYFS_SUPER_MAGIC &&
           keptByThisKernel(fd);
}

std::chrono::system_clock::time_point timeOf(const struct timespec& time)
{
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

// The POSIX calls of one move. The source and the copy are held open to the
// move's end, and the folders to its group's, so that a folder renamed
// meanwhile still gets its clean-up and no inode passes to another file
// under it.
class PosixMoveCalls final : public MoveCalls {
public:
    PosixMoveCalls(const QString& from, const QString& to, PosixMoveFolders& folders)
        : m_from(from), m_to(to), m_source(encodeFileName(from)), m_target(encodeFileName(to)),
          m_sourceName(nameOf(m_source)), m_targetName(nameOf(m_target)), m_folders(folders)
    {}

    std::error_code nameTarget(MovingFile file, NameBy by) override
    {
        if (file == MovingFile::Copy)
            return by == NameBy::Rename ? publish() : publishByLink();
        return by == NameBy::Rename ? rename() : link();
    }

    std::error_code openSource(SourceOpened& opened) override
    {
        if (const std::error_code error = openFolders())
            return error;
        m_sourceFile = openToRead(m_sourceFolder->fd.get(), m_sourceName.constData());
        struct stat status {};
        if (!m_sourceFile.isOpen() || ::fstat(m_sourceFile.get(), &status) != 0)
            return lastSystemError();
        m_sourceStatus = status;
        m_sourceIdentity = FileIdentity::of(status);
        opened = {qint64(status.st_size), timeOf(status.st_mtim)};
        if (S_ISDIR(status.st_mode)) // a folder moves within one file system only
            return std::make_error_code(std::errc::cross_device_link);
        if (!S_ISREG(status.st_mode))
            return std::make_error_code(std::errc::invalid_argument);
        return {};
    }

    // Through the folders held where one of them is opened below a base, so
    // that a link put in place of a folder leads the rename nowhere.
    std::error_code rename()
    {
        if (m_folders.opensBelowABase(folderOf(m_source)) ||
            m_folders.opensBelowABase(folderOf(m_target))) {
            if (const std::error_code error = openFolders())
                return error;
            return renameNoReplace(*m_sourceFolder, m_sourceName, *m_targetFolder, m_targetName);
        }
        if (const std::error_code injected =
                MoveStepFaults::before(MoveStep::NewName, {m_source, m_target}))
            return injected;
        return ::renameNoReplace(AT_FDCWD, m_source.constData(), AT_FDCWD, m_target.constData());
    }

    std::error_code link()
    {
        if (const std::error_code error = openFolders())
            return error;
        // A descriptor of the file itself, whatever kind it is, held to the
        // end so that its inode stays its own.
        m_sourceFile = openHeld(m_sourceFolder->fd.get(), m_sourceName.constData());
        if (!m_sourceFile.isOpen())
            return lastSystemError();
        if (const std::error_code error = identityOf(m_sourceFile.get(), m_sourceIdentity))
            return error;
        if (const std::error_code error =
                linkName(m_sourceFolder->fd.get(), m_sourceName.constData(),
                         m_targetFolder->fd.get(), m_targetName.constData()))
            return error;
        m_published = m_sourceIdentity;
        return {};
    }

    // Refused with EAGAIN while a writer has the file open; other errors say
    // that this file system or this user has no leases.
    std::error_code leaseSource() override
    {
        if (const std::error_code error = takeReadLease(m_sourceFile.get()))
            return error;
        // Taken again after the syncs, its file system is known.
        if (!m_leaseTrusted && !sourceLeasesSeeEveryWriter()) {
            dropLease(m_sourceFile.get());
            return std::make_error_code(std::errc::operation_not_supported);
        }
        m_leased = true;
        m_leaseTrusted = true;
        return {};
    }

    std::error_code leaseStillHeld() override
    {
        return m_leased && leaseBroken(m_sourceFile.get()) ? MoveError::SourceOpenedForWriting
                                                           : std::error_code();
    }

    // A lease given up to a writer goes on telling of them; one let go
    // unbroken tells nothing until it is taken again.
    void releaseLease() override
    {
        if (!m_leased)
            return;
        const bool broken = leaseBroken(m_sourceFile.get());
        dropLease(m_sourceFile.get());
        m_leased = broken;
    }

    std::error_code sourceChangeStamp(ChangeStamp& stamp) override
    {
        struct stat status {};
        if (::fstat(m_sourceFile.get(), &status) != 0)
            return lastSystemError();
        stamp = {timeOf(status.st_ctim), qint64(status.st_size), {}};
        // The coarse clock's ticks write the change times.
        struct timespec coarse {};
        if (::clock_gettime(CLOCK_REALTIME_COARSE, &coarse) == 0)
            stamp.clock = timeOf(coarse);
        return {};
    }

    std::error_code checkSourceFolder() override
    {
        std::optional<std::error_code>& writable = m_sourceFolder->writable;
        if (!writable)
            writable =
                unless(::faccessat(m_sourceFolder->fd.get(), ".", W_OK | X_OK, AT_EACCESS) == 0);
        return *writable;
    }

    std::error_code createCopy(quint64& fileSystem) override
    {
        QString made;
        const std::error_code error = makeUnderHiddenName(
            decodeFileName(m_targetName),
            [&](const QString& hidden) {
                m_working = encodeFileName(hidden);
                if (const std::error_code injected = MoveStepFaults::before(
                        MoveStep::NewName, {{}, m_targetFolder->pathOf(m_working)}))
                    return injected;
                return createNewFile(m_targetFolder->fd.get(), m_working.constData(), workingMode(),
                                     m_copy);
            },
            made);
        if (error) {
            m_working.clear();
            return error;
        }
        // A second descriptor, kept when the writing one is closed, so that
        // the copy's inode cannot pass to another file while the move may
        // still take the copy away. A duplicate needs no look-up by name, and
        // closing the writing one still reports what the file system saved
        // for its close.
        m_copyHeld.reset(::fcntl(m_copy.get(), F_DUPFD_CLOEXEC, 0));
        if (!m_copyHeld.isOpen() || ::fstat(m_copy.get(), &m_copyStatus) != 0)
            return lastSystemError();
        m_published = FileIdentity::of(m_copyStatus);
        fileSystem = quint64(m_copyStatus.st_dev);
        return {};
    }

    // Readable by whoever may read the page, and writable by no one else
    // while it is written: mostly the mode it ends with, which then needs
    // no change.
    mode_t workingMode() const { return m_sourceStatus.st_mode & 0755; }

    // Holes stay holes.
    std::error_code readSource(const EachBlock& each, qint64& length) override
    {
        constexpr off_t largestBlock = 1 << 20;
        const auto size =
            static_cast<size_t>(std::clamp<off_t>(m_sourceStatus.st_size + 1, 1, largestBlock));
        // Made for each reading, not filled, and let go after it, so that the
        // moves of a group take the same memory in turn.
        const auto buffer = std::make_unique_for_overwrite<char[]>(size);
        // The copy's reading follows the opening at once and takes its status;
        // a later one looks again.
        struct stat status = m_sourceStatus;
        if (m_sourceRead && ::fstat(m_sourceFile.get(), &status) != 0)
            return lastSystemError();
        m_sourceRead = true;
        return forEachBlock(m_sourceFile.get(), status, std::span(buffer.get(), size), each,
                            length);
    }

    // Left to the kernel's write-back until the group's sync: sending each
    // block on its way at once cost the move more time than the sync gained.
    std::error_code writeCopy(qint64 at, QByteArrayView bytes) override
    {
        if (const std::error_code error = writeEverything(m_copy.get(), bytes, off_t(at)))
            return error;
        m_copyEnd = std::max(m_copyEnd, at + bytes.size());
        return {};
    }

    // Only for a hole at the end: a truncation to the length the copy has
    // would wait for its last page to reach the disk.
    std::error_code endCopy(qint64 length) override
    {
        if (length == m_copyEnd)
            return {};
        return unless(::ftruncate(m_copy.get(), off_t(length)) == 0);
    }

    std::error_code keep(KeptOfSource kept) override
    {
        switch (kept) {
        case KeptOfSource::Attributes:
            return keepAttributes();
        case KeptOfSource::Owner:
            return keepOwner();
        case KeptOfSource::ModeAndTimes:
            return keepModeAndTimes();
        }
        return std::make_error_code(std::errc::invalid_argument);
    }

    // Each attribute the target refuses is told here; the rest goes on.
    std::error_code keepAttributes()
    {
        m_attributes = copyFileAttributes(m_sourceFile.get(), m_copy.get(), AttributesOf::File);
        for (const AttributeNotKept& lost : m_attributes.notKept)
            reportLeftOver(MoveStep::KeepAttributes, lost.error,
                           lost.name.isEmpty() ? QStringLiteral("the copy goes without them")
                                               : QStringLiteral("the copy goes without ") +
                                                     QString::fromUtf8(lost.name));
        return {};
    }

    // As cp does: the owner where it can be kept (as root), and otherwise no
    // set-user or set-group bits, which would then act for another user.
    // Each change of the copy's inode that it already has is left out: every
    // one is a write to the target's journal.
    std::error_code keepOwner()
    {
        if ((m_copyStatus.st_uid != m_sourceStatus.st_uid ||
             m_copyStatus.st_gid != m_sourceStatus.st_gid) &&
            ::fchown(m_copy.get(), m_sourceStatus.st_uid, m_sourceStatus.st_gid) != 0)
            return lastSystemError();
        m_ownerKept = true;
        return {};
    }

    std::error_code keepModeAndTimes()
    {
        mode_t mode = m_attributes.modeFor(m_sourceStatus.st_mode & 07777);
        if (!m_ownerKept)
            mode &= ~mode_t(S_ISUID | S_ISGID);
        // After the attributes, whose ACL sets the mode, and the owner, whose
        // change clears the set-user bit (which a copy is never made with):
        // unless its ACL changed, the copy has the mode it was made with.
        struct stat copy = m_copyStatus;
        if (m_attributes.aclChanged && ::fstat(m_copy.get(), &copy) != 0)
            return lastSystemError();
        if ((copy.st_mode & 07777) != mode && ::fchmod(m_copy.get(), mode) != 0)
            return lastSystemError();
        const struct timespec times[2] = {m_sourceStatus.st_atim, m_sourceStatus.st_mtim};
        return unless(::futimens(m_copy.get(), times) == 0);
    }

    // Where one syncfs() commits nothing, each copy on its own. No lease is
    // held by now: a writer never waits for the disk. Otherwise one commit
    // of the journal and one flush of the disk's cache for the whole group,
    // where an fsync of each copy would flush the cache once per copy; it
    // also tells of any copy whose data could not be written.
    std::error_code sync(MoveSync what) override
    {
        switch (what) {
        case MoveSync::Copy:
            return syncedTogether() ? std::error_code() : syncFile(m_copy.get());
        case MoveSync::CopiesOnFileSystem:
            return syncedTogether() ? syncFileSystem(m_copy.get()) : std::error_code();
        case MoveSync::TargetFolder:
            return syncFolderEntries(m_targetFolder->fd.get());
        }
        return std::make_error_code(std::errc::invalid_argument);
    }

    std::error_code copyLength(qint64& length) override
    {
        struct stat status {};
        if (::fstat(m_copy.get(), &status) != 0)
            return lastSystemError();
        length = status.st_size;
        return {};
    }

    std::error_code closeCopy() override { return unless(m_copy.close()); }

    std::error_code discardCopy() override
    {
        m_copy.reset();
        if (const std::error_code error =
                unlinkName(m_targetFolder->fd.get(), m_working.constData()))
            return error;
        m_working.clear();
        return {};
    }

    QString workingPath() const override
    {
        return m_working.isEmpty() ? QString() : decodeFileName(m_targetFolder->pathOf(m_working));
    }

    std::error_code holds(MovingFile file, Looked where) override
    {
        if (file == MovingFile::Source)
            return isSourceAt(where == Looked::AtName ? m_sourceName : m_claim);
        FileIdentity found;
        if (const std::error_code error = identityAt(
                m_targetFolder->fd.get(),
                (where == Looked::AtName ? m_targetName : m_heldTarget).constData(), found))
            return error;
        return found.isSameFile(m_published) ? std::error_code() : MoveError::NotTheFileCopied;
    }

    // Under a hidden name of its own, no other file can take the copy's
    // place between its check and its deletion.
    std::error_code setAside(MovingFile file) override
    {
        return file == MovingFile::Source ? moveAside(*m_sourceFolder, m_sourceName, m_claim)
                                          : moveAside(*m_targetFolder, m_targetName, m_heldTarget);
    }

    std::error_code deleteAside(MovingFile file) override
    {
        Folder& folder = file == MovingFile::Source ? *m_sourceFolder : *m_targetFolder;
        QByteArray& hidden = file == MovingFile::Source ? m_claim : m_heldTarget;
        if (const std::error_code error = unlinkName(folder.fd.get(), hidden.constData()))
            return error;
        hidden.clear();
        return {};
    }

    std::error_code putBack(MovingFile file) override
    {
        const bool source = file == MovingFile::Source;
        QByteArray& hidden = source ? m_claim : m_heldTarget;
        if (const std::error_code error = putBack(source ? *m_sourceFolder : *m_targetFolder,
                                                  hidden, source ? m_sourceName : m_targetName))
            return error;
        hidden.clear();
        return {};
    }

    QString asidePath(MovingFile file) const override
    {
        return file == MovingFile::Source ? decodeFileName(m_sourceFolder->pathOf(m_claim))
                                          : decodeFileName(m_targetFolder->pathOf(m_heldTarget));
    }

private:
    std::error_code publish()
    {
        if (const std::error_code error =
                renameNoReplace(*m_targetFolder, m_working, *m_targetFolder, m_targetName))
            return error;
        m_working.clear();
        return {};
    }

    // Its working name stays a second name of the copy until discardCopy().
    std::error_code publishByLink()
    {
        return linkName(m_targetFolder->fd.get(), m_working.constData(), m_targetFolder->fd.get(),
                        m_targetName.constData());
    }

    // Whether one syncfs() of the target's file system commits the copies
    // written into it: asked once per folder of a group.
    bool syncedTogether()
    {
        std::optional<bool>& kept = m_targetFolder->keptByThisKernel;
        if (!kept)
            kept = keptByThisKernel(m_targetFolder->fd.get());
        return *kept;
    }

    // A file on its folder's device is on its folder's file system; only one
    // mounted on its own is asked itself.
    bool sourceLeasesSeeEveryWriter()
    {
        Folder& folder = *m_sourceFolder;
        if (!folder.device) {
            struct stat status {};
            if (::fstat(folder.fd.get(), &status) != 0)
                return leasesSeeEveryWriter(m_sourceFile.get());
            folder.device = status.st_dev;
        }
        if (*folder.device != m_sourceStatus.st_dev)
            return leasesSeeEveryWriter(m_sourceFile.get());
        if (!folder.leasesSeeEveryWriter)
            folder.leasesSeeEveryWriter = leasesSeeEveryWriter(folder.fd.get());
        return *folder.leasesSeeEveryWriter;
    }

    std::error_code openFolders()
    {
        if (!m_sourceFolder) {
            m_sourceFolder = m_folders.folder(folderOf(m_source));
            m_targetFolder = m_folders.folder(folderOf(m_target));
        }
        if (const std::error_code error = m_sourceFolder->open())
            return error;
        return m_targetFolder->open();
    }

    std::error_code isSourceAt(const QByteArray& name) const
    {
        FileIdentity atName;
        if (const std::error_code error =
                identityAt(m_sourceFolder->fd.get(), name.constData(), atName))
            return error;
        return atName.isSameFile(m_sourceIdentity) ? std::error_code()
                                                   : MoveError::NotTheFileCopied;
    }

    void reportLeftOver(MoveStep step, const std::error_code& error, const QString& left) const
    {
        reportMoveLeftOver(m_from, m_to, step, error, left);
    }

    static QString stays(const Folder& folder, const QByteArray& name)
    {
        return decodeFileName(folder.pathOf(name)) + QStringLiteral(" stays");
    }

    // Moves whatever stands at name to a new hidden name in the same folder,
    // replacing nothing.
    std::error_code moveAside(const Folder& folder, const QByteArray& name, QByteArray& hidden)
    {
        QString made;
        const std::error_code error = makeUnderHiddenName(
            decodeFileName(name),
            [&](const QString& candidate) {
                hidden = encodeFileName(candidate);
                const std::error_code renamed = renameNoReplace(folder, name, folder, hidden);
                return renameFlagRefused(renamed) ? renameOntoPlaceholder(folder, name, hidden)
                                                  : renamed;
            },
            made);
        if (error)
            hidden.clear();
        return error;
    }

    // Where the no-replace rename is refused: the hidden name is first made as
    // an empty file of our own, so that a plain rename can replace nothing else.
    std::error_code renameOntoPlaceholder(const Folder& folder, const QByteArray& name,
                                          const QByteArray& hidden)
    {
        UniqueFd placeholder;
        if (const std::error_code error =
                createNewFile(folder.fd.get(), hidden.constData(), 0600, placeholder))
            return error;
        placeholder.reset();
        const std::error_code error =
            renameReplacing(folder.fd.get(), name.constData(), folder.fd.get(), hidden.constData());
        if (!error)
            return {};
        if (const std::error_code left = unlinkName(folder.fd.get(), hidden.constData())) {
            reportLeftOver(MoveStep::NewName, left,
                           stays(folder, hidden) + QStringLiteral(", an empty file"));
            leaveBehind({MoveLeftOverKind::WorkingFile, decodeFileName(folder.pathOf(hidden))});
        }
        return error;
    }

    // Gives a hidden file of ours its name back, replacing nothing.
    std::error_code putBack(const Folder& folder, const QByteArray& hidden, const QByteArray& name)
    {
        const std::error_code error = renameNoReplace(folder, hidden, folder, name);
        if (!renameFlagRefused(error))
            return error;
        if (const std::error_code linked =
                linkName(folder.fd.get(), hidden.constData(), folder.fd.get(), name.constData()))
            return linked;
        if (const std::error_code left = unlinkName(folder.fd.get(), hidden.constData())) {
            reportLeftOver(MoveStep::PutBackSource, left,
                           stays(folder, hidden) + QStringLiteral(", a second name of ") +
                               decodeFileName(folder.pathOf(name)));
            leaveBehind({MoveLeftOverKind::WorkingFile, decodeFileName(folder.pathOf(hidden))});
        }
        return {};
    }

    const QString m_from;
    const QString m_to;
    const QByteArray m_source;
    const QByteArray m_target;
    const QByteArray m_sourceName;
    const QByteArray m_targetName;
    PosixMoveFolders& m_folders;
    // Shared with the group's other moves, from the first step that needs
    // them on: a rename within one file system needs neither.
    std::shared_ptr<Folder> m_sourceFolder;
    std::shared_ptr<Folder> m_targetFolder;

    UniqueFd m_sourceFile; // leased where it can be, to the end of the move
    bool m_leased = false;
    bool m_leaseTrusted = false; // taken once, on a file system whose leases see every writer
    struct stat m_sourceStatus {};
    bool m_sourceRead = false; // once, by the copy
    FileIdentity m_sourceIdentity;
    QByteArray m_claim;   // the source's hidden name while it is claimed
    QByteArray m_working; // the copy's hidden name until it is put in place
    UniqueFd m_copy;
    UniqueFd m_copyHeld;
    FileIdentity m_published;    // the file put under the target name
    struct stat m_copyStatus {}; // as it was made
    QByteArray m_heldTarget;     // its hidden name while it is withdrawn
    qint64 m_copyEnd = 0;        // where the bytes written so far end
    bool m_ownerKept = false;
    CopiedAttributes m_attributes;
};

} // namespace

std::unique_ptr<MoveFolders> systemMoveFolders()
{
    return std::make_unique<PosixMoveFolders>();
}

std::unique_ptr<MoveCalls> systemMoveCalls(const QString& from, const QString& to,
                                           MoveFolders& folders)
{
    return std::make_unique<PosixMoveCalls>(from, to, static_cast<PosixMoveFolders&>(folders));
}
