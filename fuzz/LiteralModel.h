#pragma once

#include <string>

// Literal models of the text routines, written step by step as the routines
// are described: 1-based positions, plain left-to-right searches, whole
// upper-cased copies, nothing tuned. The fuzz targets check the real code
// against them.
namespace model {

// The code page's single-byte upper-casing, typed from its list of letters:
// Latin a-z, Cyrillic а-я, ё and the other Cyrillic small letters of
// Windows-1251. Every other byte stays.
inline unsigned char upper(unsigned char byte)
{
    if (byte >= 'a' && byte <= 'z')
        return static_cast<unsigned char>(byte - 'a' + 'A');
    if (byte >= 0xE0) // а-я
        return static_cast<unsigned char>(byte - 0x20);
    switch (byte) {
    case 0xB8:
        return 0xA8; // ё
    case 0x90:
        return 0x80; // ђ
    case 0x83:
        return 0x81; // ѓ
    case 0x9A:
        return 0x8A; // љ
    case 0x9C:
        return 0x8C; // њ
    case 0x9D:
        return 0x8D; // ќ
    case 0x9E:
        return 0x8E; // ћ
    case 0x9F:
        return 0x8F; // џ
    case 0xA2:
        return 0xA1; // ў
    case 0xBC:
        return 0xA3; // ј
    case 0xB4:
        return 0xA5; // ґ
    case 0xBA:
        return 0xAA; // є
    case 0xBF:
        return 0xAF; // ї
    case 0xB3:
        return 0xB2; // і
    case 0xBE:
        return 0xBD; // ѕ
    default:
        return byte;
    }
}

inline std::string upperCase(const std::string& text)
{
    std::string upper;
    for (const char byte : text)
        upper += static_cast<char>(model::upper(static_cast<unsigned char>(byte)));
    return upper;
}

// The 1-based position of the first occurrence of needle in text, 0 when
// there is none; an empty needle is never found.
inline size_t position(const std::string& needle, const std::string& text)
{
    if (needle.empty() || needle.size() > text.size())
        return 0;
    for (size_t start = 1; start + needle.size() - 1 <= text.size(); ++start) {
        bool same = true;
        for (size_t k = 1; k <= needle.size() && same; ++k)
            same = text[start + k - 2] == needle[k - 1];
        if (same)
            return start;
    }
    return 0;
}

// The characters of text from position first (1-based) to its end.
inline std::string from(const std::string& text, size_t first)
{
    return first > text.size() ? std::string() : text.substr(first - 1);
}

// The first count characters of text.
inline std::string first(const std::string& text, size_t count)
{
    return text.substr(0, count);
}

inline std::string trim(const std::string& text)
{
    size_t begin = 1;
    size_t end = text.size();
    while (begin <= end && static_cast<unsigned char>(text[begin - 1]) <= 32)
        ++begin;
    while (end >= begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return begin > end ? std::string() : text.substr(begin - 1, end - begin + 1);
}

inline std::string removeEvery(const std::string& text, char gone)
{
    std::string kept;
    for (const char byte : text) {
        if (byte != gone)
            kept += byte;
    }
    return kept;
}

// Returns whether the delimiter was found (its position was not 0).
inline bool cutBefore(std::string& result, std::string& source, const std::string& delimiter,
                      const std::string& fallback)
{
    result = fallback;                            // 1
    const size_t p = position(delimiter, source); // 2
    if (p == 0)                                   // 3
        return false;
    result = first(source, p - 1);               // 4
    source = from(source, p + delimiter.size()); // 5
    return true;
}

inline void extractBetween(std::string& result, std::string& source, const std::string& open,
                           const std::string& close, const std::string& fallback)
{
    result = fallback;                                             // 1
    const size_t p = position(upperCase(open), upperCase(source)); // 2
    if (p == 0)
        return;
    source = from(source, p + open.size());                         // 3
    const size_t q = position(upperCase(close), upperCase(source)); // 4
    if (q == 0)
        return;
    std::string t = first(source, q - 1); // 5
    t = trim(t);                          // 6
    t = removeEvery(t, '\n');             // 7
    t = removeEvery(t, '\r');
    result = t; // 8
    source = from(source, q + close.size());
}

} // namespace model
