#pragma once

#include <QString>

class QPlainTextEdit;

// Shows a page's text in the body box, wrapped at the box's width. A box
// wraps at word boundaries and breaks a word only where it is wider than a
// line; to learn that, Qt measures the whole word again for every line it
// breaks, so a page with one long run without blanks (a minified script, an
// inline image) takes time quadratic in that run. Such a page is wrapped
// anywhere instead, which shows the same text in time linear in it. A box
// lays a paragraph out whole once any of it shows, so a run longer than
// longestShownParagraph characters is shown in paragraphs of that length.
void showPageText(QPlainTextEdit& box, const QString& text);
inline constexpr qsizetype longestShownParagraph = 64 * 1024;

// Whether a text holds a run without blanks too long to wrap at word
// boundaries: far wider than any line of the box.
bool holdsUnbreakableRun(const QString& text);
