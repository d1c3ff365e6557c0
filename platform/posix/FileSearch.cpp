#include "FileSearch.h"

#include "FileNames.h"
#include "Wildcard.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <utility>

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

} // namespace

std::optional<QStringList> findFiles(const QString& folder, QStringView mask)
{
    QStringList names;
    const std::unique_ptr<DIR, FolderCloser> listing(
        ::opendir(encodeFileName(composePath(folder, QString())).constData()));
    if (!listing)
        return names;
    const WildcardMask wildcard(mask);
    FolderEntries entries(listing.get());
    for (;;) {
        const dirent* const entry = entries.next();
        if (entry == nullptr)
            return errno == 0 ? std::optional(std::move(names)) : std::nullopt;
        const QString name = decodeFileName(entry->d_name);
        if (wildcard.matches(name) && isFound(::dirfd(listing.get()), *entry))
            names.push_back(name);
    }
}

FolderReadFailureForTests::FolderReadFailureForTests(int entries, int error)
    : m_previous(std::exchange(failureForTests(), Failure{entries, error}))
{}

FolderReadFailureForTests::~FolderReadFailureForTests()
{
    failureForTests() = m_previous;
}
