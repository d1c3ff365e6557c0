#pragma once

#include <QByteArray>
#include <QString>

// The link text the index gives a page: the text of its first complete
// <title> element, trimmed and without line breaks, as the page has it in
// Windows-1251; a page that declares UTF-8 in a <meta> has it converted, with
// numeric character references for what the code page lacks. Base, already
// in Windows-1251, stands for a page without a complete title, and a title
// that equals Base counts as none.
//
// Only as much of the page is read as the answer needs, and the answer is the
// one the whole page text would give. Raises "Cannot open file" for a page
// that cannot be read.
QByteArray PageTitle(const QString& Path, const QByteArray& Base);
