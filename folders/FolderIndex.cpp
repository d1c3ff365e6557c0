#include "FolderIndex.h"

#include "IndexLink.h"
#include "PageFileScan.h"
#include "pages/PageTitle.h"
#include "platform/Cp1251.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/FileStatus.h"
#include "platform/PlatformError.h"

namespace {

const QString indexName = QStringLiteral("index.html");

QByteArray headingLine(const FolderIndexInput& input)
{
    return encodeCp1251WithReferences(QStringLiteral("<h2>Форум ") + input.forumNumber +
                                      QStringLiteral(" на Вельтрани. Сохраненные сообщения</h2>"
                                                     "<font size=-1>Обновлено ") +
                                      input.dateText + QStringLiteral("</font><br>"));
}

QByteArray entryLine(const QString& name, IndexLinkText linkText, const QString& folder)
{
    const QByteArray base = IndexBaseName(name);
    // The base name already has its "<" written as a reference, so a page
    // without a title keeps it as it is.
    const QByteArray text = linkText == IndexLinkText::PageTitle
                                ? IndexTitleHtml(PageTitle(composePath(folder, name), base))
                                : base;
    return "<a href=\"" + IndexHref(name) + "\">" + text + "</a><br>";
}

// Every page file of the folder but the index itself, which is still there
// while the new one is made.
QStringList indexedNames(const QString& folder)
{
    QStringList names = ScanPageFilesOrRaise(folder);
    names.removeAll(indexName);
    return names;
}

void replaceIndex(const QString& folder, QByteArrayView bytes)
{
    const QString path = FolderIndexPath(folder);
    // A read-only index is kept: whoever took its write permission away
    // wants it left alone, even where the folder would let it be replaced.
    if (isReadOnlyFile(path) || replaceFile(folder, indexName, bytes))
        throw PlatformError::cannotCreateFile(path);
}

} // namespace

QString FolderIndexPath(const QString& folder)
{
    return composePath(folder, indexName);
}

bool FolderIndexExists(const QString& folder)
{
    return pathExists(FolderIndexPath(folder));
}

void WriteFolderIndex(const FolderIndexInput& input, const LogSink& AddLog,
                      const IndexProgress& progress)
{
    // Every page is read before anything is written, so that a page that
    // cannot be read leaves the old index as it was.
    const QByteArray lineEnd = QByteArrayLiteral("\r\n");
    QByteArray index = headingLine(input) + lineEnd;
    const QStringList names = indexedNames(input.folder);
    for (qsizetype done = 0; done < names.size(); ++done) {
        index += entryLine(names[done], input.linkText, input.folder) + lineEnd;
        if (progress && !progress(done + 1, names.size()))
            return;
    }
    replaceIndex(input.folder, index);
    AddLog(FolderIndexPath(input.folder) + QStringLiteral(" - создан индекс ") +
           QString::number(names.size()) + QStringLiteral(" файлов"));
}
