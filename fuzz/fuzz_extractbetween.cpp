// Checks ExtractBetween and the search that ignores case against a literal
// model. The source is consumed again and again, as callers do, until the
// opening delimiter is no longer found.
#include "FuzzBytes.h"
#include "LiteralModel.h"
#include "pages/TextCutting.h"

#include <QByteArray>

namespace {

QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string fromBytes(const QByteArray& text)
{
    return std::string(text.constData(), static_cast<size_t>(text.size()));
}

std::string numberText(long long number)
{
    return std::to_string(number);
}

// The search behind ExtractBetween: the 0-based position of needle in text at
// or after from, or -1, as the upper-cased copies of the model give it.
void checkSearch(const std::string& text, const std::string& needle, size_t from)
{
    const size_t at =
        model::position(model::upperCase(needle), model::upperCase(model::from(text, from + 1)));
    const long long expected =
        from > text.size() ? -1 : (at == 0 ? -1 : static_cast<long long>(from + at - 1));
    const long long actual =
        indexOfIgnoringCase(bytesOf(text), bytesOf(needle), static_cast<qsizetype>(from));
    require(actual == expected, "indexOfIgnoringCase", numberText(expected), numberText(actual));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes input(data, size);
    const std::string open = input.text(15);
    const std::string close = input.text(15);
    const std::string fallback = input.text(15);
    const size_t searchFrom = input.byte();
    std::string source = input.rest();

    checkSearch(source, open, searchFrom);

    QByteArray codeSource = bytesOf(source);
    for (int round = 0; round < 64; ++round) {
        const bool opens = model::position(model::upperCase(open), model::upperCase(source)) != 0;
        std::string result;
        model::extractBetween(result, source, open, close, fallback);
        QByteArray codeResult("stale result");
        ExtractBetween(codeResult, codeSource, bytesOf(open), bytesOf(close), bytesOf(fallback));
        require(codeResult == bytesOf(result), "ExtractBetween result", result,
                fromBytes(codeResult));
        require(codeSource == bytesOf(source), "ExtractBetween rest", source,
                fromBytes(codeSource));
        if (!opens)
            break;
    }
    return 0;
}
