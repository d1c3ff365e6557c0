#include "FileSearch.h"

#include "FileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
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

} // namespace

bool matchesWildcard(QStringView name, QStringView mask)
{
    return matches(foldedCharacters(name), 0, foldedCharacters(mask), 0);
}

QStringList findFiles(const QString& pattern)
{
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    const QString folderPath = slash < 0 ? QStringLiteral(".") : pattern.left(slash + 1);
    const QStringView mask = QStringView(pattern).mid(slash + 1);

    QStringList names;
    const std::unique_ptr<DIR, FolderCloser> folder(
        ::opendir(encodeFileName(folderPath).constData()));
    if (!folder)
        return names;
    const std::vector<char32_t> foldedMask = foldedCharacters(mask);
    while (const dirent* entry = ::readdir(folder.get())) {
        const QString name = decodeFileName(entry->d_name);
        if (!matches(foldedCharacters(name), 0, foldedMask, 0))
            continue;
        const bool knownKind = entry->d_type == DT_REG || entry->d_type == DT_DIR;
        if (knownKind ||
            (entry->d_type == DT_UNKNOWN && isFileOrFolder(::dirfd(folder.get()), entry->d_name)))
            names.push_back(name);
    }
    return names;
}
