#include "Wildcard.h"

#include "FileSearch.h"

#include <QString>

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
bool matchesFrom(const std::vector<char32_t>& name, size_t nameAt,
                 const std::vector<char32_t>& mask, size_t maskAt)
{
    while (maskAt < mask.size()) {
        const char32_t wildcard = mask[maskAt];
        if (wildcard == U'*') {
            for (size_t rest = nameAt; rest <= name.size(); ++rest) {
                if (matchesFrom(name, rest, mask, maskAt + 1))
                    return true;
            }
            return false;
        }
        if (wildcard == U'?') {
            if (nameAt < name.size() && matchesFrom(name, nameAt + 1, mask, maskAt + 1))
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

} // namespace

WildcardMask::WildcardMask(QStringView mask) : m_folded(foldedCharacters(mask)) {}

bool WildcardMask::matches(QStringView name) const
{
    return matchesFrom(foldedCharacters(name), 0, m_folded, 0);
}

bool matchesWildcard(QStringView name, QStringView mask)
{
    return WildcardMask(mask).matches(name);
}
