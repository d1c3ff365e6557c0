#include "FolderTree.h"

#include "ContentDigest.h"
#include "FileNames.h"
#include "FolderTreeSystem.h"
#include "MoveSteps.h"
#include "PageFile.h"
#include "WindowsFiles.h"

#include <QStringList>

#include <memory>
#include <type_traits>

namespace {

struct SearchCloser {
    void operator()(HANDLE search) const { ::FindClose(search); }
};
using UniqueSearch = std::unique_ptr<std::remove_pointer_t<HANDLE>, SearchCloser>;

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
    WIN32_FIND_DATAW entry{};
    const QString at = below.isEmpty() ? folder : composePath(folder, below);
    const HANDLE search =
        ::FindFirstFileExW(widePath(composePath(at, QStringLiteral("*"))).c_str(), FindExInfoBasic,
                           &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    const UniqueSearch owned(search);
    do {
        const QString name = QString::fromWCharArray(entry.cFileName);
        if (name == u"." || name == u"..")
            continue;
        const QString path = below.isEmpty() ? name : below + QLatin1Char('/') + name;
        entries.push_back({path, kindOf(entry.dwFileAttributes)});
        if (entries.size() > maxTreeEntries)
            return false;
        if (entries.back().kind == TreeEntryKind::Folder &&
            !listInto(folder, path, depth + 1, entries))
            return false;
    } while (::FindNextFileW(search, &entry));
    return ::GetLastError() == ERROR_NO_MORE_FILES;
}

std::error_code unless(bool done)
{
    return done ? std::error_code() : lastWindowsError();
}

UniqueHandle openFolder(const QString& path, DWORD access)
{
    return UniqueHandle(::CreateFileW(widePath(path).c_str(), access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

} // namespace

bool appendTreeEntries(const QString& folder, const QString& below, int depth,
                       std::vector<TreeEntry>& entries)
{
    return listInto(folder, below, depth, entries);
}

std::error_code makeNewFolder(const QString& path)
{
    return unless(::CreateDirectoryW(widePath(path).c_str(), nullptr));
}

namespace {

std::error_code removeFolder(const QString& path)
{
    return unless(::RemoveDirectoryW(widePath(path).c_str()));
}

std::int64_t ticksOf(const FILETIME& time)
{
    return std::int64_t((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME timeOf(std::int64_t ticks)
{
    return {DWORD(std::uint64_t(ticks) & 0xFFFFFFFFu), DWORD(std::uint64_t(ticks) >> 32)};
}

std::optional<FolderStamp> readFolderStamp(const QString& path)
{
    const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return std::nullopt;
    FILETIME created{}, accessed{}, written{};
    const UniqueHandle folder = openFolder(path, FILE_READ_ATTRIBUTES);
    if (!folder.isOpen() || !::GetFileTime(folder.get(), &created, &accessed, &written))
        return std::nullopt;
    return FolderStamp{{attributes, ticksOf(created), ticksOf(accessed), ticksOf(written)}};
}

std::error_code applyFolderStamp(const QString& path, const FolderStamp& stamp)
{
    {
        const FILETIME created = timeOf(stamp.values[1]);
        const FILETIME accessed = timeOf(stamp.values[2]);
        const FILETIME written = timeOf(stamp.values[3]);
        const UniqueHandle folder = openFolder(path, FILE_WRITE_ATTRIBUTES);
        if (!folder.isOpen() || !::SetFileTime(folder.get(), &created, &accessed, &written))
            return lastWindowsError();
    }
    constexpr DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    return unless(::SetFileAttributesW(widePath(path).c_str(), DWORD(stamp.values[0]) & kept));
}

} // namespace

// Here the tree is its path: a reparse point is listed as a special file,
// which keeps the folder from moving, so no entry is reached through one.
struct HeldTree::Held {
    std::error_code error;
};

HeldTree::HeldTree(const QString& path) : m_path(path), m_held(std::make_unique<Held>())
{
    const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        m_held->error = lastWindowsError();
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
    const UniqueHandle file(::CreateFileW(widePath(pathBelow(m_path, below)).c_str(), GENERIC_READ,
                                          0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
    return !file.isOpen() && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

std::error_code HeldTree::removeLinkLike(const QString&, const HeldTree&) const
{
    return windowsError(ERROR_NOT_SUPPORTED);
}

std::error_code HeldTree::removeEmptyFolder(const QString& below) const
{
    return removeFolder(pathBelow(m_path, below));
}
