#include "PageCharset.h"

#include "TextCutting.h"
#include "platform/Cp1251.h"

namespace {

bool isBlankOrQuote(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '"' ||
           byte == '\'';
}

// The charset named in one tag's text: <meta charset="..."> or
// <meta http-equiv="Content-Type" content="text/html; charset=...">.
QByteArray declaredCharset(QByteArrayView tag)
{
    const qsizetype name = indexOfIgnoringCase(tag, "charset");
    if (name < 0)
        return {};
    qsizetype at = name + 7;
    while (at < tag.size() && isBlankOrQuote(tag[at]))
        ++at;
    if (at >= tag.size() || tag[at] != '=')
        return {};
    ++at;
    while (at < tag.size() && isBlankOrQuote(tag[at]))
        ++at;
    qsizetype end = at;
    while (end < tag.size() && !isBlankOrQuote(tag[end]) && tag[end] != ';' && tag[end] != '/' &&
           tag[end] != '>')
        ++end;
    return upperCp1251(tag.sliced(at, end - at));
}

} // namespace

std::optional<bool> metaTagDeclaresUtf8(QByteArrayView tag)
{
    const QByteArray charset = declaredCharset(tag);
    if (charset.isEmpty())
        return std::nullopt;
    return charset == "UTF-8" || charset == "UTF8";
}

bool declaresUtf8(QByteArrayView page)
{
    // The first <meta> that names a charset decides, as in a browser.
    for (qsizetype at = indexOfIgnoringCase(page, "<meta"); at >= 0;
         at = indexOfIgnoringCase(page, "<meta", at + 5)) {
        const qsizetype end = page.indexOf('>', at);
        if (const auto said =
                metaTagDeclaresUtf8(page.sliced(at, (end < 0 ? page.size() : end) - at)))
            return *said;
        if (end < 0)
            break; // no tag after this one is closed either
    }
    return false;
}

QString decodePageText(QByteArrayView page)
{
    return declaresUtf8(page) ? QString::fromUtf8(page) : decodeCp1251(page);
}
