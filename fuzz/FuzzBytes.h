#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Splits one fuzz input into the texts a routine takes: a short text is a
// length byte followed by that many bytes, the last text is whatever is left.
// Every byte value can appear in every text.
class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t byte()
    {
        if (m_at >= m_size)
            return 0;
        return m_data[m_at++];
    }

    std::string text(size_t maxLength)
    {
        const size_t wanted = byte() % (maxLength + 1);
        const size_t length = wanted < m_size - m_at ? wanted : m_size - m_at;
        std::string taken(reinterpret_cast<const char*>(m_data + m_at), length);
        m_at += length;
        return taken;
    }

    std::string rest()
    {
        std::string taken(reinterpret_cast<const char*>(m_data + m_at), m_size - m_at);
        m_at = m_size;
        return taken;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

inline std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
        hex += ' ';
    }
    return hex;
}

// A difference from the model is a finding: say what differed and stop, so
// that libFuzzer keeps the input.
inline void require(bool agrees, const char* what, const std::string& expected,
                    const std::string& actual)
{
    if (agrees)
        return;
    std::fprintf(stderr, "MISMATCH: %s\n  model: %s\n  code:  %s\n", what, hexOf(expected).c_str(),
                 hexOf(actual).c_str());
    std::abort();
}
