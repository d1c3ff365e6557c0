#include "PageBodyView.h"

#include <QPlainTextEdit>
#include <QTextOption>

namespace {

// No screen shows a line this long; words up to this length are worth
// keeping whole.
constexpr qsizetype longestWholeWord = 1000;

// A paragraph costs the box about a hundred bytes and a step of work of its
// own, however little it holds, so a page of nothing but line breaks would
// cost it a hundred times a plain page of its size. Short lines therefore
// share a paragraph of up to this many characters, each after a line
// separator, which the box shows as the same line break and hands back as one.
constexpr qsizetype shortParagraph = 64;

// The text with line breaks as the box should hold them: CR LF, LF and a
// lone CR, each one break.
QString inParagraphs(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    qsizetype paragraphStart = 0; // in shown
    const QChar* character = text.constData();
    const QChar* const end = character + text.size();
    while (character != end) {
        const QChar* lineEnd = character;
        while (lineEnd != end && *lineEnd != u'\n' && *lineEnd != u'\r')
            ++lineEnd;
        while (lineEnd - character > longestShownParagraph) {
            shown.append(character, longestShownParagraph);
            shown.append(u'\n');
            paragraphStart = shown.size();
            character += longestShownParagraph;
        }
        shown.append(character, lineEnd - character);
        if (lineEnd == end)
            break;
        character =
            lineEnd + (*lineEnd == u'\r' && lineEnd + 1 != end && lineEnd[1] == u'\n' ? 2 : 1);
        if (shown.size() - paragraphStart < shortParagraph) {
            shown.append(QChar::LineSeparator);
        } else {
            shown.append(u'\n');
            paragraphStart = shown.size();
        }
    }
    return shown;
}

} // namespace

bool holdsUnbreakableRun(const QString& text)
{
    qsizetype run = 0;
    for (const QChar character : text) {
        run = character.isSpace() ? 0 : run + 1;
        if (run > longestWholeWord)
            return true;
    }
    return false;
}

void showPageText(QPlainTextEdit& box, const QString& text)
{
    // A change of wrapping lays a laid-out single paragraph out again at
    // once, so the old page goes first.
    box.clear();
    box.setWordWrapMode(holdsUnbreakableRun(text) ? QTextOption::WrapAnywhere
                                                  : QTextOption::WrapAtWordBoundaryOrAnywhere);
    box.setPlainText(inParagraphs(text));
}
