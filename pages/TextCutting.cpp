#include "TextCutting.h"

#include "Trim.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <functional>

namespace {

struct CapitalHash {
    size_t operator()(char byte) const { return static_cast<unsigned char>(upperCp1251(byte)); }
};

struct CapitalEqual {
    bool operator()(char left, char right) const { return upperCp1251(left) == upperCp1251(right); }
};

} // namespace

qsizetype indexOfIgnoringCase(QByteArrayView haystack, QByteArrayView needle, qsizetype from)
{
    if (needle.isEmpty() || from > haystack.size())
        return -1;
    // Compares capitals on the fly: no upper-cased copy of a whole page is made.
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end(), CapitalHash{},
                                                      CapitalEqual{});
    const auto found = std::search(haystack.begin() + from, haystack.end(), searcher);
    return found == haystack.end() ? -1 : found - haystack.begin();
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
