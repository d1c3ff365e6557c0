#include "Cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace {

constexpr const char* codePage = "windows-1251";

QStringDecoder makeDecoder()
{
    QStringDecoder decoder(codePage);
    if (!decoder.isValid())
        qFatal("This Qt cannot convert from %s", codePage);
    return decoder;
}

QStringEncoder makeEncoder()
{
    QStringEncoder encoder(codePage);
    if (!encoder.isValid())
        qFatal("This Qt cannot convert to %s", codePage);
    return encoder;
}

qsizetype codePointLength(QStringView text, qsizetype at)
{
    const bool pair =
        text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
    return pair ? 2 : 1;
}

// Derived from Unicode's case mapping rather than typed in: a byte maps to the
// capital of its character when that capital is itself one byte of the code page.
Cp1251UpperTable buildUpperTable()
{
    Cp1251UpperTable table{};
    QStringDecoder decoder = makeDecoder();
    for (int code = 0; code < 256; ++code) {
        const char byte = static_cast<char>(code);
        table[code] = byte;
        const QString character = decoder.decode(QByteArrayView(&byte, 1));
        const QString capital = character.toUpper();
        if (capital == character || capital.size() != 1)
            continue;
        QStringEncoder encoder = makeEncoder();
        const QByteArray encoded = encoder.encode(capital);
        if (!encoder.hasError() && encoded.size() == 1)
            table[code] = encoded[0];
    }
    return table;
}

} // namespace

QString decodeCp1251(QByteArrayView bytes)
{
    QStringDecoder decoder = makeDecoder();
    return decoder.decode(bytes);
}

std::optional<QByteArray> encodeCp1251Exactly(QStringView text)
{
    QStringEncoder encoder = makeEncoder();
    QByteArray encoded = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return encoded;
}

QByteArray encodeCp1251WithReferences(QStringView text)
{
    if (auto whole = encodeCp1251Exactly(text))
        return *whole;
    QByteArray encoded;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = codePointLength(text, at);
        const QStringView character = text.mid(at, length);
        if (auto single = encodeCp1251Exactly(character)) {
            encoded += *single;
        } else {
            const char32_t code =
                length == 2 ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
            encoded += "&#" + QByteArray::number(static_cast<quint32>(code)) + ';';
        }
        at += length;
    }
    return encoded;
}

const Cp1251UpperTable& cp1251UpperTable()
{
    static const Cp1251UpperTable table = buildUpperTable();
    return table;
}

char upperCp1251(char byte)
{
    return cp1251UpperTable()[static_cast<unsigned char>(byte)];
}

QByteArray upperCp1251(QByteArrayView bytes)
{
    const Cp1251UpperTable& table = cp1251UpperTable();
    QByteArray upper(bytes.size(), Qt::Uninitialized);
    for (qsizetype at = 0; at < bytes.size(); ++at)
        upper[at] = table[static_cast<unsigned char>(bytes[at])];
    return upper;
}
