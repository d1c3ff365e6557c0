#include "LineBreaks.h"

#include <QtGlobal>

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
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

#if defined(__SSE2__)
BlockBits bitsOf(const char* block)
{
    BlockBits bits;
    for (int part = 0; part < blockSize / 16; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const auto equal = [&bytes](char wanted) {
            return quint64(
                unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(wanted)))));
        };
        bits.carriageReturns |= equal('\r') << (16 * part);
        bits.lineFeeds |= equal('\n') << (16 * part);
        bits.zeros |= equal('\0') << (16 * part);
    }
    return bits;
}
#else
BlockBits bitsOf(const char* block)
{
    BlockBits bits;
    for (int at = 0; at < blockSize; ++at) {
        bits.carriageReturns |= quint64(block[at] == '\r') << at;
        bits.lineFeeds |= quint64(block[at] == '\n') << at;
        bits.zeros |= quint64(block[at] == '\0') << at;
    }
    return bits;
}
#endif

} // namespace

CrLfWritten writeWithCrLf(const char* from, const char* end, char* out)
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
