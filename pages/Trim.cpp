#include "Trim.h"

namespace {

bool isTrimmed(char byte)
{
    return static_cast<unsigned char>(byte) <= 32;
}

bool isTrimmed(QChar character)
{
    return character.unicode() <= 32;
}

template <typename View> View trimmedView(View text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isTrimmed(text[first]))
        ++first;
    while (last > first && isTrimmed(text[last - 1]))
        --last;
    return text.sliced(first, last - first);
}

} // namespace

QByteArray Trim(QByteArrayView text)
{
    const QByteArrayView trimmed = trimmedView(text);
    return QByteArray(trimmed.data(), trimmed.size());
}

QString Trim(QStringView text)
{
    return trimmedView(text).toString();
}
