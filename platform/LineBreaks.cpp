#include "LineBreaks.h"

#include <QtGlobal>

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// AVX2 where the compiler keeps the stack aligned for it: GCC for 64-bit
// Windows does not (GCC bug 54412), so builds for Windows keep to SSE2.
#if defined(__x86_64__) && !defined(_WIN32) && defined(__GNUC__)
#define LINE_BREAKS_WITH_AVX2 1
#include <immintrin.h>
#endif

namespace {

constexpr int blockSize = 64;

// The bytes of one block, each as one bit of its own. Pages are long runs of
// text whose CR LF need no change: a block is looked at 64 bytes at a time,
// and only its lone line breaks one by one, where memchr took two searches
// per line, one for each kind of break.
struct BlockBits {
    quint64 carriageReturns = 0;
    quint64 lineFeeds = 0;
    quint64 zeros = 0;
};

BlockBits bitsOneByOne(const char* block)
{
    BlockBits bits;
    for (int at = 0; at < blockSize; ++at) {
        bits.carriageReturns |= quint64(block[at] == '\r') << at;
        bits.lineFeeds |= quint64(block[at] == '\n') << at;
        bits.zeros |= quint64(block[at] == '\0') << at;
    }
    return bits;
}

#if defined(__SSE2__)
BlockBits bitsWithSse2(const char* block)
{
    __m128i parts[blockSize / 16];
    for (int part = 0; part < blockSize / 16; ++part)
        parts[part] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    const auto bitsOf = [&parts](char wanted) {
        quint64 bits = 0;
        for (int part = 0; part < blockSize / 16; ++part)
            bits |= quint64(unsigned(
                        _mm_movemask_epi8(_mm_cmpeq_epi8(parts[part], _mm_set1_epi8(wanted)))))
                    << (16 * part);
        return bits;
    };
    BlockBits bits{bitsOf('\r'), bitsOf('\n'), 0};
    // A 0 byte is rare: the block's least byte tells whether it holds one.
    const __m128i least =
        _mm_min_epu8(_mm_min_epu8(parts[0], parts[1]), _mm_min_epu8(parts[2], parts[3]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())) != 0)
        bits.zeros = bitsOf('\0');
    return bits;
}
#endif

#if defined(LINE_BREAKS_WITH_AVX2)
[[gnu::target("avx2")]] quint64 avx2BitsOf(__m256i low, __m256i high, char wanted)
{
    const __m256i pattern = _mm256_set1_epi8(wanted);
    return quint64(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, pattern)))) |
           quint64(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, pattern)))) << 32;
}

[[gnu::target("avx2")]] BlockBits bitsWithAvx2(const char* block)
{
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    BlockBits bits{avx2BitsOf(low, high, '\r'), avx2BitsOf(low, high, '\n'), 0};
    const __m256i least = _mm256_min_epu8(low, high);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(least, _mm256_setzero_si256())) != 0)
        bits.zeros = avx2BitsOf(low, high, '\0');
    return bits;
}
#endif

// The work of writeWithCrLf, with the bits of each block told by bitsOf.
template <BlockBits (*bitsOf)(const char*)>
[[gnu::always_inline]] inline CrLfWritten writeBlocks(const char* from, const char* end, char* out)
{
    const char* copied = from; // where the bytes not yet written begin
    const char* at = from;
    bool afterCarriageReturn = false; // the byte before `at` is a CR
    for (; end - at >= blockSize; at += blockSize) {
        const BlockBits bits = bitsOf(at);
        if (bits.zeros != 0) {
            end = at + std::countr_zero(bits.zeros);
            break;
        }
        const quint64 afterCr = bits.carriageReturns << 1 | quint64(afterCarriageReturn);
        const bool nextIsLineFeed = end - at > blockSize && at[blockSize] == '\n';
        const quint64 beforeLf = bits.lineFeeds >> 1 | quint64(nextIsLineFeed) << (blockSize - 1);
        afterCarriageReturn = (bits.carriageReturns >> (blockSize - 1)) != 0;
        // A lone LF gets a CR before it, a lone CR an LF after it.
        for (quint64 lone = (bits.lineFeeds & ~afterCr) | (bits.carriageReturns & ~beforeLf);
             lone != 0; lone &= lone - 1) {
            const char* const lineBreak = at + std::countr_zero(lone);
            const bool lineFeed = *lineBreak == '\n';
            out = std::copy(copied, lineFeed ? lineBreak : lineBreak + 1, out);
            *out++ = lineFeed ? '\r' : '\n';
            copied = lineFeed ? lineBreak : lineBreak + 1;
        }
    }
    out = std::copy(copied, at, out);
    // The last bytes, fewer than a block, one by one.
    for (; at < end && *at != '\0'; ++at) {
        if (*at == '\n' && !afterCarriageReturn)
            *out++ = '\r';
        *out++ = *at;
        afterCarriageReturn = *at == '\r';
        if (afterCarriageReturn && (at + 1 == end || at[1] != '\n'))
            *out++ = '\n';
    }
    return {at, out};
}

CrLfWritten writeOneByOne(const char* from, const char* end, char* out)
{
    return writeBlocks<bitsOneByOne>(from, end, out);
}

#if defined(__SSE2__)
CrLfWritten writeWithSse2(const char* from, const char* end, char* out)
{
    return writeBlocks<bitsWithSse2>(from, end, out);
}
#endif

#if defined(LINE_BREAKS_WITH_AVX2)
[[gnu::target("avx2")]] CrLfWritten writeWithAvx2(const char* from, const char* end, char* out)
{
    return writeBlocks<bitsWithAvx2>(from, end, out);
}
#endif

} // namespace

CrLfWritten writeWithCrLf(const char* from, const char* end, char* out)
{
#if defined(LINE_BREAKS_WITH_AVX2)
    // Half the instructions per block of SSE2's: the scan, not the copy, is
    // what a page's reading costs here.
    if (__builtin_cpu_supports("avx2"))
        return writeWithAvx2(from, end, out);
#endif
#if defined(__SSE2__)
    return writeWithSse2(from, end, out);
#else
    return writeOneByOne(from, end, out);
#endif
}

std::vector<CrLfWriter> crLfWritersForTests()
{
    std::vector<CrLfWriter> writers{writeOneByOne};
#if defined(__SSE2__)
    writers.push_back(writeWithSse2);
#endif
#if defined(LINE_BREAKS_WITH_AVX2)
    if (__builtin_cpu_supports("avx2"))
        writers.push_back(writeWithAvx2);
#endif
    return writers;
}
