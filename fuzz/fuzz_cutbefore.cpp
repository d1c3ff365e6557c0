// Checks CutBefore, for byte texts and for character texts, and BaseName
// against a literal model. The source is cut again and again, as callers
// do, until the delimiter is no longer found.
#include "FuzzBytes.h"
#include "LiteralModel.h"
#include "pages/TextCutting.h"

#include <QByteArray>
#include <QString>

namespace {

QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string fromBytes(const QByteArray& text)
{
    return std::string(text.constData(), static_cast<size_t>(text.size()));
}

// Every byte becomes one character, so a character text cuts where the bytes do.
QString charactersOf(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string fromCharacters(const QString& text)
{
    return fromBytes(text.toLatin1());
}

constexpr int maxCuts = 64;

void checkBytes(std::string source, const std::string& delimiter, const std::string& fallback)
{
    QByteArray codeSource = bytesOf(source);
    for (int cut = 0; cut < maxCuts; ++cut) {
        std::string result;
        const bool found = model::cutBefore(result, source, delimiter, fallback);
        QByteArray codeResult("stale result");
        CutBefore(codeResult, codeSource, bytesOf(delimiter), bytesOf(fallback));
        require(codeResult == bytesOf(result), "CutBefore result", result, fromBytes(codeResult));
        require(codeSource == bytesOf(source), "CutBefore rest", source, fromBytes(codeSource));
        if (!found)
            break;
    }
}

void checkCharacters(std::string source, const std::string& delimiter, const std::string& fallback)
{
    QString codeSource = charactersOf(source);
    for (int cut = 0; cut < maxCuts; ++cut) {
        std::string result;
        const bool found = model::cutBefore(result, source, delimiter, fallback);
        QString codeResult = QStringLiteral("stale result");
        CutBefore(codeResult, codeSource, charactersOf(delimiter), charactersOf(fallback));
        require(codeResult == charactersOf(result), "CutBefore result (characters)", result,
                fromCharacters(codeResult));
        require(codeSource == charactersOf(source), "CutBefore rest (characters)", source,
                fromCharacters(codeSource));
        if (!found)
            break;
    }
}

// BaseName is CutBefore of a copy at "." with the name itself as the default.
void checkBaseName(const std::string& name)
{
    std::string copy = name;
    std::string base;
    model::cutBefore(base, copy, ".", name);
    const QString codeName = charactersOf(name);
    const QString codeBase = BaseName(codeName);
    require(codeBase == charactersOf(base), "BaseName", base, fromCharacters(codeBase));
    require(codeName == charactersOf(name), "BaseName changed its argument", name,
            fromCharacters(codeName));
    const QByteArray byteBase = BaseName(bytesOf(name));
    require(byteBase == bytesOf(base), "BaseName (bytes)", base, fromBytes(byteBase));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes input(data, size);
    const std::string delimiter = input.text(15);
    const std::string fallback = input.text(15);
    const std::string source = input.rest();
    checkBytes(source, delimiter, fallback);
    checkCharacters(source, delimiter, fallback);
    checkBaseName(source);
    return 0;
}
