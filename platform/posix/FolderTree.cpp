#include "FolderTree.h"

#include "ContentDigest.h"
#include "ErrorText.h"
#include "FileAttributes.h"
#include "FileNames.h"
#include "FilesLog.h"
#include "MoveSteps.h"
#include "PosixFiles.h"
#include "UniqueFd.h"

#include <QList>

#include <fcntl.h>
#include <memory>
#include <span>
#include <sys/stat.h>

// Every step goes through PosixFiles but the folder's owner, mode and times,
// given as a file's copy is given them (FileMove.cpp).

namespace {

TreeEntryKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return TreeEntryKind::File;
    if (S_ISDIR(mode))
        return TreeEntryKind::Folder;
    if (S_ISLNK(mode))
        return TreeEntryKind::Link;
    return TreeEntryKind::Other;
}

std::error_code unless(bool done)
{
    return done ? std::error_code() : lastSystemError();
}

QString pathBelow(const QString& top, const QString& below)
{
    return below.isEmpty() ? top : top + QLatin1Char('/') + below;
}

} // namespace

std::error_code makeNewFolder(const QString& path)
{
    return makeFolder(AT_FDCWD, encodeFileName(path).constData(), 0700);
}

// The tree's top and the folder it stands in, each held open.
struct HeldTree::Held {
    UniqueFd parent; // O_PATH
    QByteArray name; // of the top in parent
    UniqueFd top;    // readable: listed, given attributes and modes
    struct stat status {};
    std::error_code error;

    // The folder that holds the entry below, opened from the top name by
    // name, and the entry's own name; no folder (-1) when one on the way
    // is no folder now.
    struct Place {
        UniqueFd owned;
        int folder = -1;
        QByteArray name;
    };
    [[nodiscard]] std::error_code placeOf(const QString& below, Place& place) const
    {
        if (error)
            return error;
        QList<QByteArray> names = encodeFileName(below).split('/');
        place.name = names.takeLast();
        place.folder = top.get();
        for (const QByteArray& name : std::as_const(names)) {
            UniqueFd next = ::openFolder(place.folder, name.constData(), FolderAccess::Held);
            if (!next.isOpen())
                return lastSystemError();
            place.owned = std::move(next);
            place.folder = place.owned.get();
        }
        return {};
    }

    // The folder below opened for reading and changing its attributes: the
    // top itself for an empty path.
    [[nodiscard]] std::error_code openFolder(const QString& below, UniqueFd& owned,
                                             int& folder) const
    {
        if (below.isEmpty()) {
            folder = top.get();
            return error;
        }
        Place place;
        if (const std::error_code failed = placeOf(below, place))
            return failed;
        owned = ::openFolder(place.folder, place.name.constData(), FolderAccess::Read);
        folder = owned.get();
        return unless(owned.isOpen());
    }
};

namespace {

// The entries of a folder opened to be read, which the listing then owns.
bool listFolder(UniqueFd folder, const QString& below, int depth, std::vector<TreeEntry>& entries)
{
    if (!folder.isOpen() || depth > maxTreeDepth)
        return false;
    const int at = folder.get();
    return !eachNameIn(std::move(folder), [&](const char* name) {
        struct stat status {};
        if (statusAt(at, name, status))
            return false;
        const QString decoded = decodeFileName(name);
        const QString path = below.isEmpty() ? decoded : below + QLatin1Char('/') + decoded;
        entries.push_back({path, kindOf(status.st_mode)});
        if (entries.size() > maxTreeEntries)
            return false;
        return entries.back().kind != TreeEntryKind::Folder ||
               listFolder(openFolder(at, name, FolderAccess::Read), path, depth + 1, entries);
    });
}

} // namespace

HeldTree::HeldTree(const QString& path) : m_path(path), m_held(std::make_unique<Held>())
{
    const QByteArray encoded = encodeFileName(path);
    const qsizetype slash = encoded.lastIndexOf('/');
    const QByteArray parent = slash < 0    ? QByteArrayLiteral(".")
                              : slash == 0 ? QByteArrayLiteral("/")
                                           : encoded.left(slash);
    m_held->name = encoded.mid(slash + 1);
    m_held->parent =
        openFolder(AT_FDCWD, parent.constData(), FolderAccess::Held, LinkAtName::Followed);
    if (!m_held->parent.isOpen()) {
        m_held->error = lastSystemError();
        return;
    }
    m_held->top = openFolder(m_held->parent.get(), m_held->name.constData(), FolderAccess::Read);
    m_held->error =
        m_held->top.isOpen() ? statusOf(m_held->top.get(), m_held->status) : lastSystemError();
}

HeldTree::HeldTree(HeldTree&&) noexcept = default;
HeldTree& HeldTree::operator=(HeldTree&&) noexcept = default;
HeldTree::~HeldTree() = default;

std::error_code HeldTree::error() const
{
    return m_held->error;
}

std::optional<std::vector<TreeEntry>> HeldTree::list() const
{
    if (m_held->error)
        return std::nullopt;
    // A description of its own, so that each listing starts at the start.
    std::vector<TreeEntry> entries;
    if (!listFolder(openFolder(m_held->top.get(), ".", FolderAccess::Read), QString(), 0, entries))
        return std::nullopt;
    const QByteArray top = encodeFileName(m_path);
    if (MoveStepFaults::before(MoveStep::TreeListed, {top, {}}))
        return std::nullopt;
    return entries;
}

std::optional<FolderStamp> HeldTree::stampOf(const QString& below) const
{
    struct stat status = m_held->status;
    if (!below.isEmpty()) {
        Held::Place place;
        if (m_held->placeOf(below, place) || statusAt(place.folder, place.name.constData(), status))
            return std::nullopt;
    } else if (m_held->error || statusOf(m_held->top.get(), status)) {
        return std::nullopt;
    }
    if (!S_ISDIR(status.st_mode))
        return std::nullopt;
    return FolderStamp{{status.st_mode, status.st_atim.tv_sec, status.st_atim.tv_nsec,
                        status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_uid,
                        status.st_gid}};
}

namespace {

void tellAttributesNotKept(const QString& folder, const CopiedAttributes& copied)
{
    for (const AttributeNotKept& lost : copied.notKept)
        qCWarning(filesLog).noquote()
            << QStringLiteral("Moving the folder %1: cannot keep the extended attributes: %2; "
                              "the folder goes without %3")
                   .arg(folder, errorText(lost.error),
                        lost.name.isEmpty() ? QStringLiteral("them")
                                            : QString::fromUtf8(lost.name));
}

} // namespace

// As a file's copy is given its own: the attributes first, whose ACL sets
// the mode, then the owner, then the mode, then the times, which the others
// would change.
std::error_code HeldTree::applyStamp(const QString& below, const FolderStamp& stamp,
                                     const HeldTree& source) const
{
    UniqueFd ownedTarget, ownedSource;
    int target = -1, from = -1;
    if (const std::error_code error = m_held->openFolder(below, ownedTarget, target))
        return error;
    if (const std::error_code error = source.m_held->openFolder(below, ownedSource, from))
        return error;
    const CopiedAttributes copied = copyFileAttributes(from, target, AttributesOf::Folder);
    tellAttributesNotKept(pathBelow(m_path, below), copied);
    struct stat status {};
    if (const std::error_code error = statusOf(target, status))
        return error;
    const auto owner = uid_t(stamp.values[5]);
    const auto group = gid_t(stamp.values[6]);
    bool ownerKept = status.st_uid == owner && status.st_gid == group;
    if (!ownerKept && ::fchown(target, owner, group) == 0)
        ownerKept = true;
    else if (!ownerKept)
        qCInfo(filesLog).noquote()
            << QStringLiteral("Moving the folder %1: cannot keep its owner: %2; it has no "
                              "set-user bit")
                   .arg(pathBelow(m_path, below),
                        QString::fromLocal8Bit(lastSystemError().message().c_str()));
    // The set-group bit only makes what is made in the folder take its
    // group, which the folder has whoever owns it.
    mode_t mode = copied.modeFor(mode_t(stamp.values[0]) & 07777);
    if (!ownerKept)
        mode &= ~mode_t(S_ISUID);
    if (::fchmod(target, mode) != 0)
        return lastSystemError();
    const timespec times[2] = {{time_t(stamp.values[1]), long(stamp.values[2])},
                               {time_t(stamp.values[3]), long(stamp.values[4])}};
    return unless(::futimens(target, times) == 0);
}

std::error_code HeldTree::makeFolder(const QString& below) const
{
    Held::Place place;
    if (const std::error_code error = m_held->placeOf(below, place))
        return error;
    return ::makeFolder(place.folder, place.name.constData(), 0700);
}

std::error_code HeldTree::copyLinkFrom(const HeldTree& source, const QString& below) const
{
    Held::Place from, to;
    if (const std::error_code error = source.m_held->placeOf(below, from))
        return error;
    QByteArray target;
    struct stat status {};
    if (const std::error_code error = readLink(from.folder, from.name.constData(), target))
        return error;
    if (const std::error_code error = statusAt(from.folder, from.name.constData(), status))
        return error;
    if (const std::error_code error = m_held->placeOf(below, to))
        return error;
    if (const std::error_code error = makeLink(target, to.folder, to.name.constData()))
        return error;
    const timespec times[2] = {status.st_atim, status.st_mtim};
    return unless(::utimensat(to.folder, to.name.constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

std::optional<QByteArray> HeldTree::linkTarget(const QString& below) const
{
    Held::Place place;
    if (m_held->placeOf(below, place))
        return std::nullopt;
    QByteArray target;
    if (readLink(place.folder, place.name.constData(), target))
        return std::nullopt;
    return target;
}

bool HeldTree::isOpenElsewhere(const QString&) const
{
    return false;
}

std::optional<QByteArray> HeldTree::fileDigest(const QString& below) const
{
    Held::Place place;
    if (m_held->placeOf(below, place))
        return std::nullopt;
    // Not blocking on a fifo put in its place; such a file is refused below.
    const UniqueFd file = openToRead(place.folder, place.name.constData());
    struct stat status {};
    if (!file.isOpen() || statusOf(file.get(), status) || !S_ISREG(status.st_mode))
        return std::nullopt;
    ContentDigest digest;
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (off_t at = 0;;) {
        qsizetype count = 0;
        if (readAt(file.get(), std::span(block.data(), size_t(block.size())), at, count))
            return std::nullopt;
        if (count == 0)
            return digest.result();
        digest.add(QByteArrayView(block.constData(), count));
        at += count;
    }
}

std::error_code HeldTree::removeLinkLike(const QString& below, const HeldTree& copy) const
{
    Held::Place place;
    if (const std::error_code error = m_held->placeOf(below, place))
        return error;
    struct stat status {};
    if (const std::error_code error = statusAt(place.folder, place.name.constData(), status))
        return error;
    QByteArray target;
    if (!S_ISLNK(status.st_mode) || readLink(place.folder, place.name.constData(), target) ||
        target != copy.linkTarget(below))
        return std::make_error_code(std::errc::file_exists);
    return unlinkName(place.folder, place.name.constData());
}

std::error_code HeldTree::removeEmptyFolder(const QString& below) const
{
    if (m_held->error)
        return m_held->error;
    if (!below.isEmpty()) {
        Held::Place place;
        if (const std::error_code error = m_held->placeOf(below, place))
            return error;
        return removeFolder(place.folder, place.name.constData());
    }
    struct stat status {};
    if (const std::error_code error =
            statusAt(m_held->parent.get(), m_held->name.constData(), status))
        return error;
    if (S_ISLNK(status.st_mode))
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    if (!FileIdentity::of(status).isSameFile(FileIdentity::of(m_held->status)))
        return std::make_error_code(std::errc::file_exists);
    return removeFolder(m_held->parent.get(), m_held->name.constData());
}
