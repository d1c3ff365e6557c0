#include "FolderTree.h"

#include "ContentDigest.h"
#include "FileNames.h"
#include "FolderTreeSystem.h"
#include "MoveSteps.h"
#include "PageFile.h"
#include "WindowsPrimitives.h"

#include <QStringList>

#include <memory>

namespace {

// A reparse point (a symbolic link, a junction, a cloud file's stand-in) is
// not copied as what it stands for: it keeps the folder from moving.
TreeEntryKind kindOf(DWORD attributes)
{
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return TreeEntryKind::Other;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TreeEntryKind::Folder
                                                        : TreeEntryKind::File;
}

bool listInto(const QString& folder, const QString& below, int depth,
              std::vector<TreeEntry>& entries)
{
    if (depth > maxTreeDepth)
        return false;
    const QString at = below.isEmpty() ? folder : composePath(folder, below);
    return !win::eachEntryIn(at, [&](const QString& name, DWORD attributes) {
        const QString path = below.isEmpty() ? name : below + QLatin1Char('/') + name;
        entries.push_back({path, kindOf(attributes)});
        if (entries.size() > maxTreeEntries)
            return false;
        return entries.back().kind != TreeEntryKind::Folder ||
               listInto(folder, path, depth + 1, entries);
    });
}

UniqueHandle openFolder(const QString& path, DWORD access)
{
    UniqueHandle folder;
    (void)win::openHeld(path, access, win::shareAll, win::followed, folder);
    return folder;
}

} // namespace

bool appendTreeEntries(const QString& folder, const QString& below, int depth,
                       std::vector<TreeEntry>& entries)
{
    return listInto(folder, below, depth, entries);
}

std::error_code makeNewFolder(const QString& path)
{
    return win::makeFolder(path);
}

namespace {

// A folder's times go by its basic record, whose other fields are left as
// they are; its attributes go by name.
std::optional<FolderStamp> readFolderStamp(const QString& path)
{
    DWORD attributes = 0;
    if (win::attributesAt(path, attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return std::nullopt;
    FILE_BASIC_INFO times{};
    const UniqueHandle folder = openFolder(path, FILE_READ_ATTRIBUTES);
    if (!folder.isOpen() || win::basicInfoOf(folder.get(), times))
        return std::nullopt;
    return FolderStamp{{attributes, times.CreationTime.QuadPart, times.LastAccessTime.QuadPart,
                        times.LastWriteTime.QuadPart}};
}

std::error_code applyFolderStamp(const QString& path, const FolderStamp& stamp)
{
    {
        FILE_BASIC_INFO times{};
        times.CreationTime.QuadPart = stamp.values[1];
        times.LastAccessTime.QuadPart = stamp.values[2];
        times.LastWriteTime.QuadPart = stamp.values[3];
        UniqueHandle folder;
        if (const std::error_code error =
                win::openHeld(path, FILE_WRITE_ATTRIBUTES, win::shareAll, win::followed, folder))
            return error;
        if (const std::error_code error = win::setBasicInfo(folder.get(), times))
            return error;
    }
    constexpr DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    return win::setAttributesAt(path, DWORD(stamp.values[0]) & kept);
}

} // namespace

// Here the tree is its path: a reparse point is listed as a special file,
// which keeps the folder from moving, so no entry is reached through one.
struct HeldTree::Held {
    std::error_code error;
};

HeldTree::HeldTree(const QString& path) : m_path(path), m_held(std::make_unique<Held>())
{
    DWORD attributes = 0;
    if (const std::error_code error = win::attributesAt(path, attributes))
        m_held->error = error;
    else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        m_held->error = windowsError(ERROR_DIRECTORY);
}

HeldTree::HeldTree(HeldTree&&) noexcept = default;
HeldTree& HeldTree::operator=(HeldTree&&) noexcept = default;
HeldTree::~HeldTree() = default;

std::error_code HeldTree::error() const
{
    return m_held->error;
}

namespace {

QString pathBelow(const QString& top, const QString& below)
{
    QString joined = top;
    if (!below.isEmpty())
        for (const QString& name : below.split(QLatin1Char('/')))
            joined = composePath(joined, name);
    return joined;
}

} // namespace

std::optional<std::vector<TreeEntry>> HeldTree::list() const
{
    std::vector<TreeEntry> entries;
    if (m_held->error || !appendTreeEntries(m_path, QString(), 0, entries))
        return std::nullopt;
    const QByteArray top = encodeFileName(m_path);
    if (MoveStepFaults::before(MoveStep::TreeListed, {top, {}}))
        return std::nullopt;
    return entries;
}

std::optional<FolderStamp> HeldTree::stampOf(const QString& below) const
{
    return readFolderStamp(pathBelow(m_path, below));
}

// A folder's attributes and times are all its stamp holds here.
std::error_code HeldTree::applyStamp(const QString& below, const FolderStamp& stamp,
                                     const HeldTree&) const
{
    return applyFolderStamp(pathBelow(m_path, below), stamp);
}

std::error_code HeldTree::makeFolder(const QString& below) const
{
    return makeNewFolder(pathBelow(m_path, below));
}

// Reparse points are never listed as links here, so none is copied.
std::error_code HeldTree::copyLinkFrom(const HeldTree&, const QString&) const
{
    return windowsError(ERROR_NOT_SUPPORTED);
}

std::optional<QByteArray> HeldTree::linkTarget(const QString&) const
{
    return std::nullopt;
}

std::optional<QByteArray> HeldTree::fileDigest(const QString& below) const
{
    std::error_code error;
    PageFile file(pathBelow(m_path, below), error);
    if (error)
        return std::nullopt;
    ContentDigest digest;
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qsizetype count = file.read(block.data(), block.size(), error);
        if (error)
            return std::nullopt;
        if (count == 0)
            return digest.result();
        digest.add(QByteArrayView(block.constData(), count));
    }
}

// Opened for reading and sharing nothing, the file is refused while any
// other handle reads, writes or may delete it.
bool HeldTree::isOpenElsewhere(const QString& below) const
{
    UniqueHandle file;
    return win::openHeld(pathBelow(m_path, below), GENERIC_READ, 0, win::theFileEntry, file) ==
           windowsError(ERROR_SHARING_VIOLATION);
}

std::error_code HeldTree::removeLinkLike(const QString&, const HeldTree&) const
{
    return windowsError(ERROR_NOT_SUPPORTED);
}

std::error_code HeldTree::removeEmptyFolder(const QString& below) const
{
    return win::removeFolder(pathBelow(m_path, below));
}
