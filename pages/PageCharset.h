#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// What one <meta ...> tag's text says: UTF-8 (true), another charset (false),
// or nothing about the charset (empty).
std::optional<bool> metaTagDeclaresUtf8(QByteArrayView tag);

// Whether a page declares UTF-8 as its charset in a <meta> tag; pages are
// Windows-1251 otherwise.
bool declaresUtf8(QByteArrayView page);

// The page's text for the screen, in the charset the page is in.
QString decodePageText(QByteArrayView page);
