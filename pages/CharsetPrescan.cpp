#include "CharsetPrescan.h"

#include "TextCutting.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <cstring>

namespace {

bool isBlankOrQuote(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '"' ||
           byte == '\'';
}

// What ends a tag's name.
bool endsTagName(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f' ||
           byte == '/' || byte == '>';
}

// The charset named in one <meta> tag's attributes: charset="..." or
// content="text/html; charset=...".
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

void CharsetPrescan::feed(QByteArrayView piece)
{
    if (m_charset)
        return;
    piece = piece.first(std::min(piece.size(), headBound - m_seen));
    for (qsizetype at = 0;
         m_maybeBom && at < piece.size() && m_seen + at < utf8ByteOrderMark.size(); ++at) {
        m_maybeBom = piece[at] == utf8ByteOrderMark[m_seen + at];
        if (m_maybeBom && m_seen + at + 1 == utf8ByteOrderMark.size()) {
            decide(PageCharset::Utf8);
            return;
        }
    }
    scan(piece);
    m_seen += piece.size();
    if (m_seen >= headBound)
        finish();
}

void CharsetPrescan::finish()
{
    // A <meta> cut by the end of what is looked at says what it has said so far.
    if (!m_charset && m_state == State::Meta)
        judgeMeta();
    if (!m_charset)
        decide(PageCharset::Windows1251);
}

void CharsetPrescan::scan(QByteArrayView piece)
{
    qsizetype at = 0;
    while (at < piece.size() && !m_charset) {
        switch (m_state) {
        case State::Text:
            at = afterText(piece, at);
            break;
        case State::TagName:
            at = afterTagName(piece, at);
            break;
        case State::Meta:
            at = afterMeta(piece, at);
            break;
        case State::Comment:
            at = afterComment(piece, at);
            break;
        }
    }
}

qsizetype CharsetPrescan::afterText(QByteArrayView piece, qsizetype at)
{
    const void* const open = std::memchr(piece.data() + at, '<', size_t(piece.size() - at));
    if (open == nullptr)
        return piece.size();
    m_state = State::TagName;
    m_tagName.clear();
    return static_cast<const char*>(open) - piece.data() + 1;
}

qsizetype CharsetPrescan::afterTagName(QByteArrayView piece, qsizetype at)
{
    // Only "meta", "body" and the "!--" of a comment matter; any longer name
    // goes back to the text.
    constexpr qsizetype longestName = 4;
    for (; at < piece.size(); ++at) {
        const char byte = piece[at];
        if (byte == '<') {
            m_tagName.clear();
            continue;
        }
        if (endsTagName(byte)) {
            const auto named = [this](QByteArrayView name) {
                return QByteArrayView(m_tagName).compare(name, Qt::CaseInsensitive) == 0;
            };
            if (named("body")) {
                decide(PageCharset::Windows1251);
            } else if (named("meta") && byte != '>') {
                m_state = State::Meta;
                m_tag.clear();
            } else {
                m_state = State::Text;
            }
            return at + 1;
        }
        m_tagName += byte;
        if (m_tagName == "!--") {
            m_state = State::Comment;
            m_dashes = 2; // "<!-->" is a whole comment
            return at + 1;
        }
        if (m_tagName.size() > longestName) {
            m_state = State::Text;
            return at + 1;
        }
    }
    return at;
}

qsizetype CharsetPrescan::afterMeta(QByteArrayView piece, qsizetype at)
{
    const void* const close = std::memchr(piece.data() + at, '>', size_t(piece.size() - at));
    const qsizetype end =
        close == nullptr ? piece.size() : static_cast<const char*>(close) - piece.data();
    m_tag += piece.sliced(at, end - at);
    if (close == nullptr)
        return end;
    judgeMeta();
    m_state = State::Text;
    return end + 1;
}

qsizetype CharsetPrescan::afterComment(QByteArrayView piece, qsizetype at)
{
    for (; at < piece.size(); ++at) {
        const char byte = piece[at];
        if (byte == '>' && m_dashes >= 2) {
            m_state = State::Text;
            return at + 1;
        }
        m_dashes = byte == '-' ? m_dashes + 1 : 0;
    }
    return at;
}

void CharsetPrescan::judgeMeta()
{
    // A tag that names no charset leaves it to the next one.
    const QByteArray charset = declaredCharset(m_tag);
    m_tag.clear();
    if (!charset.isEmpty())
        decide(charset == "UTF-8" || charset == "UTF8" ? PageCharset::Utf8
                                                       : PageCharset::Windows1251);
}

PageCharset prescanCharset(QByteArrayView pageText)
{
    CharsetPrescan prescan;
    prescan.feed(pageText);
    prescan.finish();
    return *prescan.charset();
}
