#pragma once

#include <QByteArray>
#include <QString>

class PageFolder;

// The link text the index gives a page: the text of its first complete
// <title> element, trimmed and without line breaks, as the page has it in
// Windows-1251; a page whose top declares UTF-8 (see CharsetPrescan) has it
// converted, with numeric character references for what the code page lacks.
// Base, already in Windows-1251, stands for a page without a complete title,
// and a title that equals Base counts as none. A title longer than capacity
// bytes counts as none too, as the body box refuses a text that long.
//
// The page is read only until the title and, where the title needs it, the
// charset are known. Of the text before the title only a cut "<title>" is
// kept, and of the title at most capacity bytes. Raises "Cannot open file"
// for a page that cannot be read.
[[nodiscard]] QByteArray PageTitle(const QString& Path, const QByteArray& Base,
                                   qsizetype capacity = 64 * 1024 * 1024);
// The same for the page of that name in a folder held for the operation.
[[nodiscard]] QByteArray PageTitle(const PageFolder& Folder, const QString& Name,
                                   const QByteArray& Base, qsizetype capacity = 64 * 1024 * 1024);
