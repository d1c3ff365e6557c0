#include "PageTitle.h"

#include "pages/PageCharset.h"
#include "pages/TextCutting.h"
#include "platform/Cp1251.h"
#include "platform/PageTextStream.h"

#include <algorithm>
#include <optional>

namespace {

constexpr QByteArrayView titleOpen = "<title>";
constexpr QByteArrayView titleClose = "</title>";

// Where a search over a growing text resumes, so that a delimiter split
// between two pieces is still found and nothing is searched twice.
qsizetype resumeAt(qsizetype searchedSize, QByteArrayView delimiter, qsizetype floor)
{
    return std::max(floor, searchedSize - (delimiter.size() - 1));
}

bool isAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// Follows, piece by piece, what declaresUtf8 would say of the whole page: the
// first <meta> that names a charset decides. Each <meta> is judged once its
// ">" has been read, so it reads as it would in the whole page; nothing else
// of the page is copied or searched twice.
class CharsetDeclaration {
public:
    std::optional<bool> utf8() const { return m_utf8; }

    void follow(QByteArrayView text, bool ended)
    {
        constexpr QByteArrayView meta = "<meta";
        while (!m_utf8) {
            const qsizetype at = indexOfIgnoringCase(text, meta, m_next);
            if (at < 0) {
                if (ended)
                    m_utf8 = false;
                // A "<meta" may still be cut by the end of what has been read.
                m_next = std::max(m_next, text.size() - (meta.size() - 1));
                return;
            }
            const qsizetype end = text.indexOf('>', std::max(at, m_endSearched));
            if (end < 0 && !ended) {
                m_next = at; // judged once its end is read
                m_endSearched = text.size();
                return;
            }
            const QByteArrayView tag = end < 0 ? text.sliced(at) : text.sliced(at, end + 1 - at);
            m_next = at + meta.size();
            // A tag that names no charset leaves it to the next one; an
            // unclosed one is the page's last.
            if (const auto said = metaTagDeclaresUtf8(tag))
                m_utf8 = *said;
            else if (end < 0)
                m_utf8 = false;
        }
    }

private:
    qsizetype m_next = 0;        // where the next <meta> is looked for
    qsizetype m_endSearched = 0; // how far the end of a cut <meta> was looked for
    std::optional<bool> m_utf8;
};

} // namespace

QByteArray PageTitle(const QString& Path, const QByteArray& Base)
{
    // A title stands near the top: small pieces keep the rest of the page unread.
    PageTextStream page(Path, 8 * 1024);
    QByteArray text;
    bool more = true;
    qsizetype open = -1;
    qsizetype close = -1;
    qsizetype searched = 0;
    while (close < 0 && more) {
        more = page.readPiece(text);
        if (open < 0) {
            open = indexOfIgnoringCase(text, titleOpen, resumeAt(searched, titleOpen, 0));
            searched = open < 0 ? text.size() : open + titleOpen.size();
        }
        if (open >= 0) {
            const qsizetype inner = open + titleOpen.size();
            close = indexOfIgnoringCase(text, titleClose, resumeAt(searched, titleClose, inner));
            searched = text.size();
        }
    }
    if (close < 0)
        return Base;

    QByteArray title;
    QByteArray source = text.first(close + titleClose.size());
    ExtractBetween(title, source, titleOpen, titleClose, Base);
    // The charset matters only to a title that UTF-8 would read otherwise.
    if (title == Base || isAscii(title))
        return title;

    CharsetDeclaration charset;
    charset.follow(text, !more);
    while (!charset.utf8()) {
        more = page.readPiece(text);
        charset.follow(text, !more);
    }
    return *charset.utf8() ? encodeCp1251WithReferences(QString::fromUtf8(title)) : title;
}
