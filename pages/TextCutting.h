#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <type_traits>
#include <utility>

// The text routines every reading of a page rests on. A routine that finds
// nothing hands back the default the caller passed, and the caller compares
// against it. Source texts are consumed from the front: what is left behind
// stays in them, so the same source can be cut again and again.

// Result := Source before the first Delimiter (exact, with case); Source :=
// what follows the delimiter. Without a delimiter: Result := Default and
// Source stays. An empty delimiter is never found.
template <typename Text>
void CutBefore(Text& Result, Text& Source, const Text& Delimiter, Text Default)
{
    Result = std::move(Default);
    const qsizetype at = Delimiter.isEmpty() ? -1 : Source.indexOf(Delimiter);
    if (at < 0)
        return;
    Result = Source.left(at);
    Source.remove(0, at + Delimiter.size());
}

// The part of a file name before its first dot, or the whole name.
template <typename Text> [[nodiscard]] Text BaseName(const Text& Name)
{
    Text dot;
    if constexpr (std::is_same_v<Text, QString>)
        dot = QStringLiteral(".");
    else
        dot = QByteArrayLiteral(".");
    Text source = Name;
    Text result;
    CutBefore(result, source, dot, Name);
    return result;
}

// Result := the text between the first Open and the next Close, both found
// without regard to case, trimmed and with every line feed and carriage
// return removed; Source := what follows Close. Without Open nothing changes
// but Result, which is Default. Without Close, Source has still lost
// everything up to and including Open, and Result is Default.
void ExtractBetween(QByteArray& Result, QByteArray& Source, QByteArrayView Open,
                    QByteArrayView Close, QByteArray Default);

// The first position of needle in haystack at or after from, comparing the
// code page's capitals; -1 when there is none or the needle is empty.
[[nodiscard]] qsizetype indexOfIgnoringCase(QByteArrayView haystack, QByteArrayView needle,
                                            qsizetype from = 0);
