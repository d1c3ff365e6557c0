#include "Cp1251System.h"

#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr const char* codePage = "windows-1251";

// One converter for every byte: a single-byte code page keeps no state
// between bytes. (Reusing an encoder would not work: in Qt 6.4 resetState()
// keeps an earlier text's error.)
char16_t decodedByQt(QStringDecoder& decoder, int code)
{
    const char byte = static_cast<char>(code);
    const QString decoded = decoder.decode(QByteArrayView(&byte, 1));
    return decoded.size() == 1 ? decoded[0].unicode() : char16_t(QChar::ReplacementCharacter);
}

} // namespace

std::optional<Cp1251Decoding> systemCp1251Decoding()
{
    QStringDecoder decoder(codePage);
    if (!decoder.isValid() || !QStringEncoder(codePage).isValid())
        return std::nullopt;
    Cp1251Decoding decoding{};
    for (int code = 0; code < 256; ++code)
        decoding[code] = decodedByQt(decoder, code);
    return decoding;
}
