#include "Wildcard.h"

#include "FileSearch.h"

#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <span>

namespace {

using Characters = std::span<const char32_t>;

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

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar unit) { return unit.unicode() < 0x80; });
}

// Classic wildcard matching with one backtracking point per "*"; "?" tries
// "one character" first and "none" as a further backtracking point.
bool matchesFrom(Characters name, size_t nameAt, Characters mask, size_t maskAt)
{
    while (maskAt < mask.size()) {
        const char32_t wildcard = mask[maskAt];
        if (wildcard == U'*') {
            // Where a plain character follows, the rest can only start at
            // that character: "*.htm?" is tried only at the name's dots.
            const bool literalNext =
                maskAt + 1 < mask.size() && mask[maskAt + 1] != U'*' && mask[maskAt + 1] != U'?';
            for (size_t rest = nameAt; rest <= name.size(); ++rest) {
                if (literalNext && (rest == name.size() || name[rest] != mask[maskAt + 1]))
                    continue;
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

QByteArray literalStart(QStringView mask)
{
    QByteArray start;
    for (const QChar character : mask) {
        const char16_t unit = character.unicode();
        if (unit >= 0x80 || character.isLetter() || unit == u'*' || unit == u'?')
            break;
        start.append(char(unit));
    }
    return start;
}

} // namespace

WildcardMask::WildcardMask(QStringView mask)
    : m_folded(foldedCharacters(mask)), m_start(literalStart(mask))
{}

bool WildcardMask::matches(QStringView name) const
{
    if (!isAscii(name))
        return matchesFrom(foldedCharacters(name), 0, m_folded, 0);
    // Most names are ASCII, whose folding is plain lower case: folded on the
    // stack, where the general way takes four heap blocks per name.
    QVarLengthArray<char32_t, 256> folded(name.size());
    std::transform(name.begin(), name.end(), folded.begin(), [](QChar unit) {
        const char16_t code = unit.unicode();
        return char32_t(code >= u'A' && code <= u'Z' ? code + (u'a' - u'A') : code);
    });
    return matchesFrom(Characters(folded.constData(), size_t(folded.size())), 0, m_folded, 0);
}

bool WildcardMask::mayMatchBytes(QByteArrayView name) const
{
    return name.startsWith(m_start);
}

bool matchesWildcard(QStringView name, QStringView mask)
{
    return WildcardMask(mask).matches(name);
}
