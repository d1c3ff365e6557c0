// Checks the charset prescan fed piece by piece against its answer for the
// whole text: pieces cut anywhere, of sizes the input chooses, and text
// fed after the answer changing nothing.
#include "FuzzBytes.h"
#include "pages/CharsetPrescan.h"

#include <QByteArrayView>

#include <string>

namespace {

std::string nameOf(PageCharset charset)
{
    return charset == PageCharset::Utf8 ? "utf-8" : "windows-1251";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes input(data, size);
    const uint8_t flags = input.byte();
    const uint8_t seed = input.byte();
    std::string text = input.rest();
    // Padding puts the fuzzed bytes across the bound of the page's top.
    if (flags & 1)
        text.insert(0, CharsetPrescan::headBound - 32 + seed % 48, 'x');
    const QByteArrayView whole(text.data(), static_cast<qsizetype>(text.size()));
    const PageCharset expected = prescanCharset(whole);

    CharsetPrescan prescan;
    uint32_t state = seed;
    qsizetype at = 0;
    while (at < whole.size()) {
        // Pieces of 1 to 16 bytes, from a small generator the input seeds.
        state = state * 1103515245u + 12345u;
        const qsizetype length = std::min<qsizetype>(1 + (state >> 16) % 16, whole.size() - at);
        const bool decidedBefore = prescan.charset().has_value();
        const auto before = prescan.charset();
        prescan.feed(whole.sliced(at, length));
        if (decidedBefore)
            require(prescan.charset() == before, "answer changed after it was given",
                    nameOf(*before), nameOf(*prescan.charset()));
        at += length;
    }
    prescan.finish();
    require(prescan.charset().has_value(), "no answer after the end", nameOf(expected), "none");
    require(*prescan.charset() == expected, "pieces against the whole text", nameOf(expected),
            nameOf(*prescan.charset()));
    return 0;
}
