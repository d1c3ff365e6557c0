#include "FileMove.h"

#include "FileAttributes.h"
#include "FileNames.h"
#include "FileStatus.h"
#include "FilesLog.h"
#include "HiddenName.h"
#include "MoveSteps.h"
#include "MoveTransaction.h"
#include "WindowsPrimitives.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

bool isCollision(const std::error_code& error)
{
    return error == std::errc::file_exists;
}

// Asks the seam about a new name; the bytes of the paths are their UTF-8.
std::error_code beforeNewName(const QString& from, const QString& to)
{
    const QByteArray fromBytes = encodeFileName(from);
    const QByteArray toBytes = encodeFileName(to);
    return MoveStepFaults::before(MoveStep::NewName, {fromBytes, toBytes});
}

// Renames by name, replacing nothing: the system refuses a target that stands,
// a file or a folder, even an empty one.
std::error_code renameNoReplace(const QString& from, const QString& to)
{
    if (const std::error_code injected = beforeNewName(from, to))
        return injected;
    return win::renameNoReplace(from, to, win::WriteThrough::No);
}

// Renames the file an open handle holds, replacing nothing.
std::error_code renameHandle(HANDLE file, const QString& oldPath, const QString& newPath)
{
    if (const std::error_code injected = beforeNewName(oldPath, newPath))
        return injected;
    return win::renameByHandle(file, newPath);
}

// The attributes a copy can be given; others (compressed, encrypted, ...) are
// the volume's business.
constexpr DWORD keptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A FILETIME's ticks, a tenth of a microsecond each from 1601 on.
std::chrono::system_clock::time_point timeOf(qint64 ticks)
{
    constexpr qint64 ticksFrom1601To1970 = 116444736000000000;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds((ticks - ticksFrom1601To1970) * 100)));
}

// The Win32 calls of one move. The source is held without write sharing
// from its opening to its deletion, so that a page another program still
// writes is not moved and none can change it meanwhile; that is the lease
// here. Every rename and deletion of the source goes by that handle, so it
// can only ever reach the very file copied.
class WindowsMoveCalls final : public MoveCalls {
public:
    WindowsMoveCalls(const QString& from, const QString& to)
        : m_from(from), m_to(to), m_targetFolder(folderOf(to))
    {}

    // Every Windows file system renames without replacing: a link is never
    // asked for.
    std::error_code nameTarget(MovingFile file, NameBy by) override
    {
        if (by == NameBy::Link)
            return std::make_error_code(std::errc::not_supported);
        return file == MovingFile::Source ? rename() : publish();
    }

    std::error_code rename()
    {
        // The system takes a rename onto the file itself, under the very
        // same name, for a success that moves nothing; it is a target that
        // stands. A change of case only is a rename.
        if (nameOf(m_from) == nameOf(m_to) && namesSameFile(m_from, m_to))
            return windowsError(ERROR_ALREADY_EXISTS);
        // No Windows file system takes a name of more than 255 UTF-16 units;
        // said here, since the system (and Wine) may call such a name one
        // that is not found.
        if (nameOf(m_to).size() > 255)
            return windowsError(ERROR_FILENAME_EXCED_RANGE);
        return renameNoReplace(m_from, m_to);
    }

    // DELETE access, to claim and delete this very file, and the right to
    // write its attributes, which a read-only page's deletion needs.
    std::error_code openSource(SourceOpened& opened) override
    {
        if (const std::error_code error =
                win::openHeld(m_from, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ, win::theEntry | FILE_FLAG_SEQUENTIAL_SCAN, m_source))
            return error;
        if (const std::error_code error = win::identityOf(m_source.get(), m_sourceIdentity))
            return error;
        opened = {qint64(m_sourceIdentity.size), timeOf(m_sourceIdentity.written)};
        // A folder moves within one volume only.
        if (m_sourceIdentity.attributes & FILE_ATTRIBUTE_DIRECTORY)
            return std::make_error_code(std::errc::cross_device_link);
        // Every rename and deletion of the source goes by this handle: one
        // that followed a link would claim and delete the file it leads to.
        if (!win::isDiskFile(m_source.get()))
            return std::make_error_code(std::errc::invalid_argument);
        return win::holdsTheEntryAt(m_source.get(), m_from);
    }

    // The handle's share mode keeps writers out from its opening on.
    std::error_code leaseSource() override { return {}; }

    // A writable view of the file outlives the handle it was made from, and
    // writes through it pass the share mode; they show in the size or the
    // last write time.
    std::error_code leaseStillHeld() override
    {
        FileIdentity now;
        if (const std::error_code error = win::identityOf(m_source.get(), now))
            return error;
        return now.isSameFile(m_sourceIdentity) ? std::error_code() : MoveError::SourceChanged;
    }

    // A writer is refused at once rather than kept waiting.
    void releaseLease() override {}

    // No change time is asked for here: the bytes are read again, as they
    // always were.
    std::error_code sourceChangeStamp(ChangeStamp&) override
    {
        return std::make_error_code(std::errc::function_not_supported);
    }

    // Whoever may delete the page holds it by now: the handle has DELETE
    // access, and a read-only page's attribute is lifted only for its
    // deletion.
    std::error_code checkSourceFolder() override { return {}; }

    // Nothing is shared, so every copy may count as on one volume.
    std::error_code createCopy(quint64& fileSystem) override
    {
        fileSystem = 0;
        std::error_code error;
        for (int attempt = 0; attempt < hiddenNameTries && !m_copy.isOpen(); ++attempt) {
            m_working = composePath(m_targetFolder, hiddenNameFor(nameOf(m_to)));
            error = beforeNewName(QString(), m_working);
            if (!error) {
                // Nobody else opens the copy before it is in place.
                error = win::createNew(m_working, GENERIC_READ | GENERIC_WRITE,
                                       FILE_ATTRIBUTE_HIDDEN, m_copy);
            }
            if (error && !isCollision(error))
                break;
        }
        if (!m_copy.isOpen())
            m_working.clear();
        return m_copy.isOpen() ? std::error_code() : error;
    }

    // From the start, in blocks one after the other: the system keeps no
    // holes a program would see.
    std::error_code readSource(const EachBlock& each, qint64& length) override
    {
        constexpr quint64 largestBlock = 1 << 20;
        if (m_buffer.empty())
            m_buffer.resize(static_cast<size_t>(
                std::clamp<quint64>(m_sourceIdentity.size + 1, 1, largestBlock)));
        if (const std::error_code error = win::seekToStart(m_source.get()))
            return error;
        for (qint64 at = 0;;) {
            qsizetype count = 0;
            if (const std::error_code error = win::read(m_source.get(), m_buffer, count))
                return error;
            if (count == 0)
                break;
            if (const std::error_code error = each(at, QByteArrayView(m_buffer.data(), count)))
                return error;
            at += count;
        }
        return win::sizeOf(m_source.get(), length);
    }

    // The blocks come one after the other, so the copy's own position is
    // where each goes.
    std::error_code writeCopy(qint64, QByteArrayView bytes) override
    {
        return win::writeEverything(m_copy.get(), bytes);
    }

    std::error_code endCopy(qint64) override { return {}; }

    // The owner is the volume's business.
    std::error_code keep(KeptOfSource kept) override
    {
        switch (kept) {
        case KeptOfSource::Attributes:
            return keepStreams();
        case KeptOfSource::Owner:
            return {};
        case KeptOfSource::ModeAndTimes:
            return keepAttributesAndTimes();
        }
        return std::make_error_code(std::errc::invalid_argument);
    }

    // Each flush of a copy makes it durable, and a flush of the whole
    // volume would need an administrator: nothing is shared.
    std::error_code sync(MoveSync what) override
    {
        switch (what) {
        case MoveSync::Copy:
            return win::flush(m_copy.get());
        case MoveSync::CopiesOnFileSystem:
            return {};
        case MoveSync::TargetFolder:
            return syncTarget();
        }
        return std::make_error_code(std::errc::invalid_argument);
    }

    // A stream the target's volume refuses is told and left out: a page is
    // worth moving without the note of where it came from.
    std::error_code keepStreams()
    {
        for (const AttributeNotKept& lost : copyFileStreams(m_source.get(), m_copy.get()))
            reportMoveLeftOver(m_from, m_to, MoveStep::KeepAttributes, lost.error,
                               lost.name.isEmpty()
                                   ? QStringLiteral("the copy goes without them")
                                   : QStringLiteral("the copy goes without ") + lost.name);
        return {};
    }

    // The last write time, as the system's own move keeps it, and the
    // attributes, which the scan reads.
    std::error_code keepAttributesAndTimes()
    {
        FILE_BASIC_INFO source{};
        if (const std::error_code error = win::basicInfoOf(m_source.get(), source))
            return error;
        FILE_BASIC_INFO copy{};
        copy.CreationTime = source.CreationTime;
        copy.LastAccessTime = source.LastAccessTime;
        copy.LastWriteTime = source.LastWriteTime;
        const DWORD attributes = source.FileAttributes & keptAttributes;
        copy.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
        return win::setBasicInfo(m_copy.get(), copy);
    }

    std::error_code copyLength(qint64& length) override
    {
        return win::sizeOf(m_copy.get(), length);
    }

    // The copy's identity once it is whole, with the source's times: what
    // tells it later from a file saved in its place under its index.
    std::error_code closeCopy() override
    {
        if (const std::error_code error = win::identityOf(m_copy.get(), m_copyIdentity))
            return error;
        return m_copy.close() ? std::error_code() : lastWindowsError();
    }

    std::error_code discardCopy() override
    {
        m_copy.reset();
        if (const std::error_code error = win::deleteName(m_working))
            return error;
        m_working.clear();
        return {};
    }

    QString workingPath() const override { return m_working; }

    std::error_code holds(MovingFile file, Looked where) override
    {
        if (file == MovingFile::Source)
            return isSourceAt(where == Looked::AtName ? m_from : m_claim);
        return where == Looked::AtName ? heldCopyAtTarget() : heldTargetIsCopy();
    }

    std::error_code setAside(MovingFile file) override
    {
        return file == MovingFile::Source ? claimSource() : holdTarget();
    }

    std::error_code deleteAside(MovingFile file) override
    {
        return file == MovingFile::Source ? deleteClaim() : deleteHeldTarget();
    }

    std::error_code putBack(MovingFile file) override
    {
        return file == MovingFile::Source ? putBackSource() : releaseTarget();
    }

    QString asidePath(MovingFile file) const override
    {
        return file == MovingFile::Source ? m_claim : m_to;
    }

private:
    std::error_code publish()
    {
        if (const std::error_code error = renameNoReplace(m_working, m_to))
            return error;
        m_working.clear();
        return {};
    }

    // A folder's entries reach the disk by a flush of the folder itself,
    // which only an administrator may ask of some volumes; there the
    // volume's journal keeps the rename.
    std::error_code syncTarget()
    {
        UniqueHandle folder;
        std::error_code error = win::openHeld(m_targetFolder, GENERIC_READ | GENERIC_WRITE,
                                              win::shareAll, win::followed, folder);
        if (!error)
            error = win::flush(folder.get());
        if (error == windowsError(ERROR_ACCESS_DENIED) ||
            error == windowsError(ERROR_INVALID_FUNCTION) ||
            error == windowsError(ERROR_INVALID_PARAMETER))
            return {};
        return error;
    }

    // The copy is checked through a handle held from here until the source
    // is deleted, or given its name back: without write or delete sharing,
    // no other program can save over the copy, rename it away or delete it
    // in between, so the copy checked is the copy that stays.
    std::error_code heldCopyAtTarget()
    {
        if (const std::error_code error =
                win::openHeld(m_to, GENERIC_READ, FILE_SHARE_READ, win::theEntry, m_heldCopy))
            return error;
        FileIdentity held;
        std::error_code error = win::identityOf(m_heldCopy.get(), held);
        if (!error &&
            (win::holdsTheEntryAt(m_heldCopy.get(), m_to) || !held.isSameFile(m_copyIdentity)))
            error = MoveError::NotTheFileCopied;
        if (error)
            m_heldCopy.reset();
        return error;
    }

    // Only the source under its own name is claimed: by a handle, the
    // source could be claimed from wherever it is, and a withdrawal would
    // then prove a file that no longer stands where it was.
    std::error_code claimSource()
    {
        if (const std::error_code error = isSourceAt(m_from))
            return error;
        const QString sourceFolder = folderOf(m_from);
        std::error_code error;
        for (int attempt = 0; attempt < hiddenNameTries; ++attempt) {
            m_claim = composePath(sourceFolder, hiddenNameFor(nameOf(m_from)));
            error = renameHandle(m_source.get(), m_from, m_claim);
            if (!isCollision(error))
                break;
        }
        if (error)
            m_claim.clear();
        return error;
    }

    // The file goes when its last handle closes, which is the move's. The
    // system deletes no read-only file, so a read-only page loses that
    // attribute first, which its copy keeps, and gets it back if it stays.
    std::error_code deleteClaim()
    {
        const bool readOnly = m_sourceIdentity.attributes & FILE_ATTRIBUTE_READONLY;
        if (readOnly)
            if (const std::error_code error =
                    setAttributes(m_sourceIdentity.attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
                return error;
        if (const std::error_code error = win::deleteByHandle(m_source.get())) {
            if (readOnly)
                (void)setAttributes(m_sourceIdentity.attributes);
            return error;
        }
        m_source.reset();
        m_heldCopy.reset();
        m_claim.clear();
        return {};
    }

    std::error_code putBackSource()
    {
        m_heldCopy.reset();
        if (const std::error_code error = renameHandle(m_source.get(), m_claim, m_from))
            return error;
        m_claim.clear();
        return {};
    }

    // Without delete sharing no other program can rename or delete the
    // target while it is held, nor save its own file in its place.
    std::error_code holdTarget()
    {
        m_heldCopy.reset();
        return win::openHeld(m_to, DELETE | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, win::theEntry, m_heldTarget);
    }

    std::error_code heldTargetIsCopy()
    {
        FileIdentity held;
        if (const std::error_code error = win::identityOf(m_heldTarget.get(), held))
            return error;
        return !win::holdsTheEntryAt(m_heldTarget.get(), m_to) && held.isSameFile(m_copyIdentity)
                   ? std::error_code()
                   : MoveError::NotTheFileCopied;
    }

    std::error_code deleteHeldTarget()
    {
        if (const std::error_code error = win::deleteByHandle(m_heldTarget.get()))
            return error;
        return m_heldTarget.close() ? std::error_code() : lastWindowsError();
    }

    std::error_code releaseTarget()
    {
        m_heldTarget.reset();
        return {};
    }

    // Only the attributes: zero times leave the source's times as they are.
    std::error_code setAttributes(DWORD attributes) const
    {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
        return win::setBasicInfo(m_source.get(), basic);
    }

    std::error_code isSourceAt(const QString& path) const
    {
        FileIdentity atName;
        if (const std::error_code error = win::identityAt(path, atName))
            return error;
        return atName.isSameFile(m_sourceIdentity) ? std::error_code()
                                                   : MoveError::NotTheFileCopied;
    }

    const QString m_from;
    const QString m_to;
    const QString m_targetFolder;

    UniqueHandle m_source;
    FileIdentity m_sourceIdentity;
    QString m_claim;   // the source's hidden name while it is claimed
    QString m_working; // the copy's hidden name until it is put in place
    UniqueHandle m_copy;
    FileIdentity m_copyIdentity;
    UniqueHandle m_heldCopy; // from the claim's check of the copy to the source's deletion
    UniqueHandle m_heldTarget;
    std::vector<char> m_buffer;
};

} // namespace

namespace {

// The folders are opened by name at each step here: nothing to share, and
// no folder is held to open the ones below it from.
class WindowsMoveFolders final : public MoveFolders {
public:
    void openBelow(const QString&) override {}
};

} // namespace

std::unique_ptr<MoveFolders> systemMoveFolders()
{
    return std::make_unique<WindowsMoveFolders>();
}

std::unique_ptr<MoveCalls> systemMoveCalls(const QString& from, const QString& to, MoveFolders&)
{
    return std::make_unique<WindowsMoveCalls>(from, to);
}
