#pragma once

#include <QByteArrayView>
#include <QString>

// Whether a page declares UTF-8 as its charset in a <meta> tag; pages are
// Windows-1251 otherwise.
bool declaresUtf8(QByteArrayView page);

// The page's text for the screen, in the charset the page is in.
QString decodePageText(QByteArrayView page);
