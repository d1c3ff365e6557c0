/*
 * Builds the file's bytes in memory, then writes them through QSaveFile, which leaves the old file
 * in place until commit() succeeds.
 */
#include "TextFile.h"

#include "TextFileSystem.h"

#include <QSaveFile>

QByteArray systemTextFileBytes(QStringView text)
{
    const TextFileConvention convention = systemTextFileConvention();
    QByteArray bytes = convention.byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    // Splitting an empty text would still give one empty piece, and so a line end.
    if (text.isEmpty())
        return bytes;
    // Empty pieces are kept: "a\n\nb" gives three lines, the last one ended too.
    for (const QStringView line : text.split(u'\n')) {
        bytes += line.toUtf8();
        bytes += convention.lineEnd;
    }
    return bytes;
}

std::optional<QString> writeSystemTextFile(const QString& path, QStringView text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A write that fails makes the commit fail, with the write's reason.
    file.write(systemTextFileBytes(text));
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
