#include "FileSearch.h"

#include "FileNames.h"
#include "Wildcard.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

bool isFileOrFolder(int folder, const char* name)
{
    struct stat status {};
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
}

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

std::optional<FolderReadFailureForTests::Failure>& failureForTests()
{
    static std::optional<FolderReadFailureForTests::Failure> failure;
    return failure;
}

// A folder's entries one by one. At the end, or on an error, there is none;
// errno tells which, as with readdir(3).
class FolderEntries {
public:
    explicit FolderEntries(DIR* folder) : m_folder(folder) {}

    const dirent* next()
    {
        errno = 0;
        const std::optional<FolderReadFailureForTests::Failure>& failure = failureForTests();
        if (failure && m_delivered == failure->entries) {
            errno = failure->error;
            return nullptr;
        }
        ++m_delivered;
        return ::readdir(m_folder);
    }

private:
    DIR* m_folder;
    int m_delivered = 0;
};

bool isFound(int folder, const dirent& entry)
{
    return entry.d_type == DT_REG || entry.d_type == DT_DIR ||
           (entry.d_type == DT_UNKNOWN && isFileOrFolder(folder, entry.d_name));
}

// A name upper-cased for the order below. A name of ASCII alone, as nearly
// every saved page's is, needs only its letters a to z raised, which is all
// that the Unicode tables would change in it.
QString upperCased(const QString& name)
{
    const auto isAscii = [](QChar unit) {
        return unit.unicode() < 0x80;
    };
    if (!std::all_of(name.cbegin(), name.cend(), isAscii))
        return name.toUpper();
    QString upper = name;
    for (QChar& unit : upper)
        if (unit >= u'a' && unit <= u'z')
            unit = QChar(unit.unicode() - (u'a' - u'A'));
    return upper;
}

// NTFS delivers a folder's names in this order, and users of the original
// saw pages listed and indexed so: ignoring case, each name's upper-cased
// UTF-16 units compared one by one (not by code point). Names that differ in
// case only come by their own units, so the order never depends on the disk.
QStringList inNtfsOrder(const QStringList& names)
{
    struct Keyed {
        QString key;
        QString name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(names.size()));
    for (const QString& name : names)
        keyed.push_back({upperCased(name), name});
    // Qt compares case-sensitively by UTF-16 units, many at a time.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& left, const Keyed& right) {
        if (const int order = QStringView(left.key).compare(right.key); order != 0)
            return order < 0;
        return QStringView(left.name).compare(right.name) < 0;
    });
    QStringList ordered;
    ordered.reserve(names.size());
    for (Keyed& entry : keyed)
        ordered.push_back(std::move(entry.name));
    return ordered;
}

} // namespace

std::optional<std::vector<QStringList>> findFilesByMasks(const QString& folder,
                                                         const QStringList& masks)
{
    std::vector<QStringList> found(std::size_t(masks.size()));
    const std::unique_ptr<DIR, FolderCloser> listing(
        ::opendir(encodeFileName(composePath(folder, QString())).constData()));
    if (!listing)
        return found;
    std::vector<WildcardMask> wildcards;
    wildcards.reserve(found.size());
    for (const QString& mask : masks)
        wildcards.emplace_back(mask);
    FolderEntries entries(listing.get());
    for (;;) {
        const dirent* const entry = entries.next();
        if (entry == nullptr) {
            if (errno != 0)
                return std::nullopt;
            for (QStringList& names : found)
                names = inNtfsOrder(names);
            return found;
        }
        // Decoded and told apart from links at most once, whatever the number
        // of masks it meets.
        std::optional<QString> name;
        std::optional<bool> isFileOrFolder;
        for (std::size_t mask = 0; mask < wildcards.size(); ++mask) {
            // A mask that begins with a dot, as the working files' does,
            // turns nearly every name away by its first byte, undecoded.
            if (!wildcards[mask].mayMatchBytes(entry->d_name))
                continue;
            if (!name)
                name = decodeFileName(entry->d_name);
            if (!wildcards[mask].matches(*name))
                continue;
            if (!isFileOrFolder)
                isFileOrFolder = isFound(::dirfd(listing.get()), *entry);
            if (*isFileOrFolder)
                found[mask].push_back(*name);
        }
    }
}

FolderReadFailureForTests::FolderReadFailureForTests(int entries, int error)
    : m_previous(std::exchange(failureForTests(), Failure{entries, error}))
{}

FolderReadFailureForTests::~FolderReadFailureForTests()
{
    failureForTests() = m_previous;
}
