#include "PageBodyView.h"

#include <QPlainTextEdit>
#include <QTextOption>

namespace {

// No screen shows a line this long; words up to this length are worth
// keeping whole.
constexpr qsizetype longestWholeWord = 1000;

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
    box.setPlainText(text);
}
