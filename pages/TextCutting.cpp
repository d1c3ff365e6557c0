#include "TextCutting.h"

#include "Trim.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <functional>

namespace {

struct CapitalHash {
    const Cp1251UpperTable* table;
    size_t operator()(char byte) const
    {
        return static_cast<unsigned char>((*table)[static_cast<unsigned char>(byte)]);
    }
};

struct CapitalEqual {
    const Cp1251UpperTable* table;
    bool operator()(char left, char right) const
    {
        return (*table)[static_cast<unsigned char>(left)] ==
               (*table)[static_cast<unsigned char>(right)];
    }
};

} // namespace

qsizetype indexOfIgnoringCase(QByteArrayView haystack, QByteArrayView needle, qsizetype from)
{
    if (needle.isEmpty() || from > haystack.size())
        return -1;
    // Compares capitals on the fly: no upper-cased copy of a whole page is made.
    const Cp1251UpperTable& table = cp1251UpperTable();
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end(),
                                                      CapitalHash{&table}, CapitalEqual{&table});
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
