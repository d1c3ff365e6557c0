#include "FileNames.h"

#include "Utf8Sequence.h"

#include <algorithm>

namespace {

constexpr char16_t escapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at the start of bytes, or 0: a
// surrogate's bytes are no UTF-8 here, so that they come back as escapes.
qsizetype validSequenceLength(QByteArrayView bytes, char32_t& code)
{
    const qsizetype length = utf8SequenceAt(bytes, code);
    return code >= 0xD800 && code <= 0xDFFF ? 0 : length;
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

qsizetype fileNameLength(QStringView name)
{
    return encodeFileName(name).size();
}
