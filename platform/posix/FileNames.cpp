#include "FileNames.h"

#include <algorithm>

namespace {

constexpr char16_t escapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at the start of bytes, or 0.
qsizetype validSequenceLength(QByteArrayView bytes, char32_t& code)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    qsizetype length = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (qsizetype at = 1; at < length; ++at) {
        const auto next = static_cast<unsigned char>(bytes[at]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < minimum || code > 0x10FFFF || surrogate)
        return 0;
    return length;
}

} // namespace

QString decodeFileName(QByteArrayView bytes)
{
    // Nearly every name is valid UTF-8, which Qt converts far faster than
    // the walk below; only a name with a stray byte needs its escapes. Qt
    // drops a leading byte order mark, which is part of the name here.
    if (bytes.isValidUtf8() && !bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    while (!bytes.isEmpty()) {
        char32_t code = 0;
        const qsizetype length = validSequenceLength(bytes, code);
        if (length == 0) {
            name += QChar(char16_t(escapeBase + static_cast<unsigned char>(bytes[0])));
            bytes = bytes.sliced(1);
            continue;
        }
        // Unit by unit: Qt's conversions drop a byte order mark at the start.
        if (QChar::requiresSurrogates(code)) {
            name += QChar(QChar::highSurrogate(code));
            name += QChar(QChar::lowSurrogate(code));
        } else {
            name += QChar(char16_t(code));
        }
        bytes = bytes.sliced(length);
    }
    return name;
}

QByteArray encodeFileName(QStringView name)
{
    // Without a unit in the escapes' range there is no stray byte to put back.
    const auto escapesNone = std::none_of(name.begin(), name.end(), [](QChar unit) {
        return unit.unicode() >= escapeBase + 0x80 && unit.unicode() <= escapeBase + 0xFF;
    });
    if (escapesNone)
        return name.toUtf8();
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype runStart = 0;
    for (qsizetype at = 0; at < name.size(); ++at) {
        const char16_t unit = name[at].unicode();
        const bool escapedByte = unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF;
        const bool pairedLow = at > 0 && name[at - 1].isHighSurrogate();
        if (!escapedByte || pairedLow)
            continue;
        bytes += name.mid(runStart, at - runStart).toUtf8();
        bytes += static_cast<char>(unit - escapeBase);
        runStart = at + 1;
    }
    bytes += name.mid(runStart).toUtf8();
    return bytes;
}

QString composePath(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}
