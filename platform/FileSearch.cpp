#include "FileSearch.h"

#include "FileNames.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// A name as characters, so that "?" takes a whole character, also one made of
// two UTF-16 units, and case is compared on whole characters.
std::vector<char32_t> foldedCharacters(QStringView text)
{
    std::vector<char32_t> characters;
    characters.reserve(static_cast<size_t>(text.size()));
    for (const char32_t code : text.toString().toCaseFolded().toUcs4())
        characters.push_back(code);
    return characters;
}

// Classic wildcard matching with one backtracking point per "*"; "?" tries
// "one character" first and "none" as a further backtracking point.
bool matches(const std::vector<char32_t>& name, size_t nameAt, const std::vector<char32_t>& mask,
             size_t maskAt)
{
    while (maskAt < mask.size()) {
        const char32_t wildcard = mask[maskAt];
        if (wildcard == U'*') {
            for (size_t rest = nameAt; rest <= name.size(); ++rest) {
                if (matches(name, rest, mask, maskAt + 1))
                    return true;
            }
            return false;
        }
        if (wildcard == U'?') {
            if (nameAt < name.size() && matches(name, nameAt + 1, mask, maskAt + 1))
                return true;
            ++maskAt;
            continue;
        }
        if (nameAt >= name.size() || name[nameAt] != wildcard)
            return false;
        ++nameAt;
        ++maskAt;
    }
    return nameAt == name.size();
}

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

bool matchesWildcard(QStringView name, QStringView mask)
{
    return matches(foldedCharacters(name), 0, foldedCharacters(mask), 0);
}

std::optional<QStringList> findFiles(const QString& folder, QStringView mask)
{
    QStringList names;
    const std::unique_ptr<DIR, FolderCloser> listing(
        ::opendir(encodeFileName(composePath(folder, QString())).constData()));
    if (!listing)
        return names;
    const std::vector<char32_t> foldedMask = foldedCharacters(mask);
    FolderEntries entries(listing.get());
    for (;;) {
        const dirent* const entry = entries.next();
        if (entry == nullptr)
            return errno == 0 ? std::optional(std::move(names)) : std::nullopt;
        const QString name = decodeFileName(entry->d_name);
        if (matches(foldedCharacters(name), 0, foldedMask, 0) &&
            isFound(::dirfd(listing.get()), *entry))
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
