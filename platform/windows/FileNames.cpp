#include "FileNames.h"

#include "Utf8Sequence.h"

#include <algorithm>

// Names are UTF-16 here and stay so on their way to the system. Their bytes,
// which an index link percent-encodes for a browser, are UTF-8. A lone
// surrogate, which NTFS allows in a name, becomes the three bytes UTF-8 would
// give it, except U+DC80..U+DCFF: those carry the one byte of a sequence that
// is not UTF-8 (as on POSIX), so that any bytes name the same file again.

namespace {

constexpr char16_t escapeBase = 0xDC00;

bool isEscapedByte(char16_t unit)
{
    return unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF;
}

// The length of the valid UTF-8 sequence at the start of bytes, or 0. A
// surrogate's three bytes are taken too, unless they spell an escaped byte.
qsizetype sequenceLength(QByteArrayView bytes, char32_t& code)
{
    const qsizetype length = utf8SequenceAt(bytes, code);
    return length > 0 && code < 0x10000 && isEscapedByte(char16_t(code)) ? 0 : length;
}

void appendUtf8(QByteArray& bytes, char32_t code)
{
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xC0 | (code >> 6));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xE0 | (code >> 12));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (code >> 18));
        bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

QString decodeFileName(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    while (!bytes.isEmpty()) {
        char32_t code = 0;
        const qsizetype length = sequenceLength(bytes, code);
        if (length == 0) {
            name += QChar(char16_t(escapeBase + static_cast<unsigned char>(bytes[0])));
            bytes = bytes.sliced(1);
            continue;
        }
        if (code < 0x10000) {
            name += QChar(char16_t(code));
        } else {
            name += QChar(QChar::highSurrogate(code));
            name += QChar(QChar::lowSurrogate(code));
        }
        bytes = bytes.sliced(length);
    }
    return name;
}

QByteArray encodeFileName(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype at = 0; at < name.size(); ++at) {
        const char16_t unit = name[at].unicode();
        const bool pair =
            QChar::isHighSurrogate(unit) && at + 1 < name.size() && name[at + 1].isLowSurrogate();
        if (pair) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, name[at + 1].unicode()));
            ++at;
        } else if (isEscapedByte(unit)) {
            bytes += static_cast<char>(unit - escapeBase);
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

QString composePath(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('\\') + name;
}

// A working name cut shorter than Windows needs, for Wine's sake, loses
// nothing.
qsizetype fileNameLength(QStringView name)
{
    return std::max(name.size(), encodeFileName(name).size());
}
