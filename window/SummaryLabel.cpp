#include "SummaryLabel.h"

#include "ToolTip.h"

#include <QFontMetrics>
#include <QResizeEvent>

SummaryLabel::SummaryLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // The text fits itself into the room the bar gives; it never widens the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void SummaryLabel::setFullText(const QString& text)
{
    m_fullText = text;
    setAccessibleName(text);
    fitText();
}

void SummaryLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fitText();
}

void SummaryLabel::fitText()
{
    const QString shown =
        fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, contentsRect().width());
    setText(shown);
    setToolTip(shown == m_fullText ? QString() : plainToolTip(m_fullText));
}
