#include "IndexLink.h"

#include "pages/TextCutting.h"
#include "platform/Cp1251.h"
#include "platform/FileNames.h"

QByteArray IndexHref(const QString& fileName)
{
    // Qt leaves exactly the unreserved characters as they are and writes
    // capital hex digits.
    return encodeFileName(fileName).toPercentEncoding();
}

QByteArray IndexBaseName(const QString& fileName)
{
    // A name's stray bytes are carried as lone surrogates, which no reference
    // may name; reading its bytes back as UTF-8 turns them into U+FFFD.
    QString readable = QString::fromUtf8(encodeFileName(BaseName(fileName)));
    // Each index line ends with its own CR LF and holds no other, so the
    // name's own line breaks are written as references too.
    readable.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('\r'), QStringLiteral("&#13;"))
        .replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
    return encodeCp1251WithReferences(readable);
}

QByteArray IndexTitleHtml(const QByteArray& title)
{
    QByteArray html = title;
    return html.replace('<', "&lt;");
}
