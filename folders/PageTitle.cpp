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
// first <meta> that names a charset decides. Only text up to the last ">"
// read is judged, so every <meta> in it is complete and reads as it would in
// the whole page.
class CharsetDeclaration {
public:
    std::optional<bool> utf8() const { return m_utf8; }

    void follow(QByteArrayView text, bool ended)
    {
        if (m_utf8)
            return;
        const qsizetype judgedEnd = ended ? text.size() : text.lastIndexOf('>') + 1;
        if (judgedEnd > m_judged) {
            const QByteArrayView part = text.sliced(m_judged, judgedEnd - m_judged);
            m_judged = judgedEnd;
            if (declaresUtf8(part)) {
                m_utf8 = true;
                return;
            }
            // A part that named no charset lets a UTF-8 <meta> behind it
            // decide; one that named another charset does not.
            if (!declaresUtf8(part.toByteArray() + "<meta charset=utf-8>")) {
                m_utf8 = false;
                return;
            }
        }
        if (ended)
            m_utf8 = false;
    }

private:
    qsizetype m_judged = 0; // every <meta> before this named no charset
    std::optional<bool> m_utf8;
};

} // namespace

QByteArray PageTitle(const QString& Path, const QByteArray& Base)
{
    PageTextStream page(Path);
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
