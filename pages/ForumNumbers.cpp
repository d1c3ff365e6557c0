#include "ForumNumbers.h"

#include <algorithm>

namespace {

constexpr QByteArrayView markerStart("/cgi-bin/forum/forum");
constexpr QByteArrayView markerEnd(".cgi");

bool isDigit(char byte)
{
    return byte >= '0' && byte <= '9';
}

// The digits that follow a marker's start at `from`, up to ".cgi"; empty
// when there are none or something else stands before ".cgi".
QByteArrayView numberAt(QByteArrayView text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    if (!text.sliced(end).startsWith(markerEnd))
        return {};
    return text.sliced(from, end - from);
}

bool comesBefore(const QByteArray& left, const QByteArray& right)
{
    if (left.size() != right.size())
        return left.size() < right.size();
    return left < right;
}

} // namespace

std::vector<QByteArray> ForumNumbersIn(QByteArrayView pageText)
{
    std::vector<QByteArray> numbers;
    // No marker's start begins inside another's, so each search goes on
    // behind the last one found.
    for (qsizetype at = pageText.indexOf(markerStart); at >= 0;
         at = pageText.indexOf(markerStart, at + markerStart.size())) {
        if (const QByteArrayView number = numberAt(pageText, at + markerStart.size());
            !number.isEmpty())
            numbers.push_back(number.toByteArray());
    }
    std::sort(numbers.begin(), numbers.end(), comesBefore);
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}
