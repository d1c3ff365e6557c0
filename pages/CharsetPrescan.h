#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The charsets a page is read in.
enum class PageCharset { Windows1251, Utf8 };

// What a UTF-8 page may begin with; it is not part of the page's text.
inline constexpr QByteArrayView utf8ByteOrderMark = "\xEF\xBB\xBF";

// Decides a page's charset as a browser's encoding prescan does: a UTF-8
// byte order mark means UTF-8; otherwise the first <meta> tag that names a
// charset decides (UTF-8 or not), looked for only at the top of the page:
// before its <body> tag and within its first headBound bytes; comments are
// passed over. A page that says nothing there is Windows-1251.
//
// It is fed the page text piece by piece, cut anywhere, and gives the answer
// the whole text would give. Each byte is looked at once and at most one tag
// is kept, so the work is linear and the memory bounded by headBound.
class CharsetPrescan {
public:
    // The HTML standard's prescan reads 1024 bytes, but a browser keeps
    // looking through the head while it parses it; saved pages can carry long
    // scripts and styles before their <meta>. 64 KiB holds such heads and
    // keeps the look at a page's top small beside reading the page.
    static constexpr qsizetype headBound = 64 * 1024;

    // The next piece of the page text.
    void feed(QByteArrayView piece);
    // The page text has ended: what has not decided yet is Windows-1251.
    void finish();

    // Empty until decided; once decided, further pieces change nothing.
    [[nodiscard]] std::optional<PageCharset> charset() const { return m_charset; }

private:
    enum class State { Text, TagName, Meta, Comment };

    void scan(QByteArrayView piece);
    qsizetype afterText(QByteArrayView piece, qsizetype at);
    qsizetype afterTagName(QByteArrayView piece, qsizetype at);
    qsizetype afterMeta(QByteArrayView piece, qsizetype at);
    qsizetype afterComment(QByteArrayView piece, qsizetype at);
    void judgeMeta();
    void decide(PageCharset charset) { m_charset = charset; }

    std::optional<PageCharset> m_charset;
    State m_state = State::Text;
    qsizetype m_seen = 0;   // bytes of the page text looked at so far
    QByteArray m_tagName;   // what follows a "<", as far as it can still matter
    QByteArray m_tag;       // the <meta ...> tag being read
    qsizetype m_dashes = 0; // "-" bytes just before, inside a comment
    bool m_maybeBom = true; // the bytes so far begin a byte order mark
};

// The charset of a whole page text.
[[nodiscard]] PageCharset prescanCharset(QByteArrayView pageText);
