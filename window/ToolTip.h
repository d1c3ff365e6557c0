#pragma once

#include <QString>
#include <QTextDocument>

// A tooltip that shows the text as it is. Qt takes a tooltip that looks like
// markup for rich text, which would swallow a hint that names a tag.
inline QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text.toHtmlEscaped());
}
