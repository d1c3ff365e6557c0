#include "Cp1251System.h"

#include <windows.h>

namespace {

constexpr UINT codePage = 1251;

// What the system's decoder makes of one byte; nothing for a byte the code
// page leaves undefined.
std::optional<char16_t> decodedBySystem(char byte)
{
    wchar_t unit = 0;
    if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, &unit, 1) != 1)
        return std::nullopt;
    return static_cast<char16_t>(unit);
}

// Whether the system's encoder gives the character back as that very byte,
// with no default character and no best fit standing in for it.
bool encodesBackTo(char16_t unit, char byte)
{
    const wchar_t wide = static_cast<wchar_t>(unit);
    char encoded = 0;
    BOOL usedDefault = FALSE;
    return ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &wide, 1, &encoded, 1, nullptr,
                                 &usedDefault) == 1 &&
           !usedDefault && encoded == byte;
}

} // namespace

std::optional<Cp1251Decoding> systemCp1251Decoding()
{
    if (!::IsValidCodePage(codePage) || !encodesBackTo(u'\u0401', '\xA8'))
        return std::nullopt;
    Cp1251Decoding decoding{};
    for (int code = 0; code < 256; ++code) {
        const char byte = static_cast<char>(code);
        const std::optional<char16_t> unit = decodedBySystem(byte);
        // Only a byte that makes the round trip is the code page's own: a
        // system may decode an undefined byte to a control character that
        // it then refuses to encode.
        decoding[code] = unit && encodesBackTo(*unit, byte) ? *unit : char16_t(0xFFFD);
    }
    return decoding;
}
