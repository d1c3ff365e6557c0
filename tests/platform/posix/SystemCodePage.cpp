#include "SystemCodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

// Qt's converters, which on these systems come from ICU.

QString systemDecodes(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}

std::optional<QByteArray> systemEncodes(QStringView text)
{
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder.encode(text);
    return encoder.hasError() ? std::nullopt : std::optional(bytes);
}
