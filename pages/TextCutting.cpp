#include "TextCutting.h"

#include "Trim.h"
#include "platform/Cp1251.h"

#include <array>
#include <cstdint>
#include <limits>

namespace {

// Skip is wide enough for the needle's length; the tags searched for fit a
// byte, which keeps the table that is filled for every search small.
template <typename Skip>
qsizetype horspoolIgnoringCase(QByteArrayView haystack, QByteArrayView needle, qsizetype from)
{
    const qsizetype length = needle.size();
    const Cp1251UpperTable& upper = cp1251UpperTable();
    const auto capital = [&upper](char byte) {
        return upper[static_cast<unsigned char>(byte)];
    };
    std::array<Skip, 256> skip;
    skip.fill(Skip(length));
    for (qsizetype at = 0; at + 1 < length; ++at)
        skip[static_cast<unsigned char>(capital(needle[at]))] = Skip(length - 1 - at);

    const char last = capital(needle[length - 1]);
    for (qsizetype at = from; at <= haystack.size() - length;) {
        const char candidate = capital(haystack[at + length - 1]);
        if (candidate == last) {
            qsizetype matched = 0;
            while (matched + 1 < length &&
                   capital(haystack[at + matched]) == capital(needle[matched]))
                ++matched;
            if (matched + 1 == length)
                return at;
        }
        at += skip[static_cast<unsigned char>(candidate)];
    }
    return -1;
}

} // namespace

qsizetype indexOfIgnoringCase(QByteArrayView haystack, QByteArrayView needle, qsizetype from)
{
    // Horspool's search on capitals, by hand: the standard searcher keeps its
    // skips in a hash map once the comparison is not plain equality, which
    // makes it several times slower than one pass over a page.
    const qsizetype length = needle.size();
    if (length == 0 || from < 0 || from > haystack.size() - length)
        return -1;
    return length <= std::numeric_limits<std::uint8_t>::max()
               ? horspoolIgnoringCase<std::uint8_t>(haystack, needle, from)
               : horspoolIgnoringCase<qsizetype>(haystack, needle, from);
}

void ExtractBetween(QByteArray& Result, QByteArray& Source, QByteArrayView Open,
                    QByteArrayView Close, QByteArray Default)
{
    Result = std::move(Default);
    const qsizetype open = indexOfIgnoringCase(Source, Open);
    if (open < 0)
        return;
    const qsizetype inner = open + Open.size();
    const qsizetype close = indexOfIgnoringCase(Source, Close, inner);
    if (close < 0) {
        Source.remove(0, inner);
        return;
    }
    QByteArray found = Trim(QByteArrayView(Source).sliced(inner, close - inner));
    found.removeIf([](char byte) { return byte == '\n' || byte == '\r'; });
    Result = std::move(found);
    Source.remove(0, close + Close.size());
}
