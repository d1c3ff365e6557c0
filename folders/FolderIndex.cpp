#include "FolderIndex.h"

#include "IndexLink.h"
#include "PageFileScan.h"
#include "pages/PageTitle.h"
#include "pages/Trim.h"
#include "platform/Cp1251.h"
#include "platform/ErrorText.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/FileStatus.h"
#include "platform/FilesLog.h"
#include "platform/PageFile.h"
#include "platform/PlatformError.h"
#include "platform/WriterCheck.h"

#include <QFileInfo>

namespace {

const QString indexName = QStringLiteral("index.html");

const QByteArray charsetLine = QByteArrayLiteral("<meta charset=\"windows-1251\">");

const QString headingStart = QStringLiteral("<h2>Форум ");

QByteArray headingLine(const FolderIndexInput& input)
{
    return encodeCp1251WithReferences(headingStart + Trim(input.forumNumber) +
                                      QStringLiteral(" на Вельтрани. Сохраненные сообщения</h2>"
                                                     "<font size=-1>Обновлено ") +
                                      input.dateText + QStringLiteral("</font><br>"));
}

// Appended in place: a page's line is one of many, and each temporary of
// its own would cost a block of memory per page.
void appendEntryLine(QByteArray& index, const QString& name, IndexLinkText linkText,
                     const PageFolder& folder)
{
    const QByteArray base = IndexBaseName(name);
    index += "<a href=\"";
    index += IndexHref(name);
    index += "\">";
    // The base name already has its "<" written as a reference, so a page
    // without a title keeps it as it is.
    index +=
        linkText == IndexLinkText::PageTitle ? IndexTitleHtml(PageTitle(folder, name, base)) : base;
    index += "</a><br>\r\n";
}

// Every page file of the folder but the index itself, which is still there
// while the new one is made.
QStringList indexedNames(const QString& folder)
{
    QStringList names = ScanPageFilesOrRaise(folder);
    names.removeAll(indexName);
    return names;
}

// Whether the file at path begins as an index does. A folder, or a file
// that cannot be read, does not; openError says why one could not be opened.
bool beginsAsAnIndex(const QString& path, std::error_code& openError)
{
    const QByteArray start = encodeCp1251WithReferences(headingStart);
    QByteArray first(start.size(), Qt::Uninitialized);
    PageFile file(path, openError);
    std::error_code readError;
    qsizetype got = 0;
    while (got < first.size()) {
        const qsizetype count = file.read(first.data() + got, first.size() - got, readError);
        if (count == 0)
            break;
        got += count;
    }
    // A page that fails to open or read comes up short.
    return got == first.size() && first == start;
}

// Whether what stands at path may be replaced by an index: nothing, or a
// file, not a link, that begins as an index does. The program never makes a
// link, so one at the name is someone else's, wherever it points.
bool isIndexOrNothingAt(const QString& path)
{
    std::error_code openError;
    return !pathExists(path) ||
           (!QFileInfo(path).isSymbolicLink() && beginsAsAnIndex(path, openError));
}

// Whether the folder's "index.html" is not known to be another program's
// page, before the replace judges it again: what isIndexOrNothingAt takes,
// or a file that another program has open so that it cannot be read now
// (on Windows, open for writing). That one is no refusal as a page: the
// replace sees the program's writer and leaves the file as it is.
bool mayBeIndexOrNothing(const QString& folder)
{
    const QString path = FolderIndexPath(folder);
    std::error_code openError;
    if (!pathExists(path))
        return true;
    return !QFileInfo(path).isSymbolicLink() &&
           (beginsAsAnIndex(path, openError) || isHeldElsewhere(openError));
}

// Another program writes the index: maybe its bytes are this program's
// index being rewritten, so it is no page to keep out, only a file that
// cannot be replaced now.
[[noreturn]] void throwHeldForWriting(const QString& folder)
{
    const QString path = FolderIndexPath(folder);
    qCWarning(filesLog).noquote()
        << QStringLiteral("Writing %1 failed: another program has it open for writing").arg(path);
    throw PlatformError::cannotCreateFile(path);
}

// False when what stands at the name is not an index, judged once it has
// been swapped out, so that a page saved there at any moment is kept.
// What could go neither back to the name nor away is named in the log.
bool replaceIndex(const QString& folder, QByteArrayView bytes, const LogSink& AddLog)
{
    const QString path = FolderIndexPath(folder);
    // A read-only index is kept: whoever took its write permission away
    // wants it left alone, even where the folder would let it be replaced.
    if (isReadOnlyFile(path)) {
        qCWarning(filesLog).noquote()
            << QStringLiteral("Writing %1 failed: the old index is read-only").arg(path);
        throw PlatformError::cannotCreateFile(path);
    }
    QString keptAside;
    const std::error_code error =
        replaceFile(folder, indexName, bytes, isIndexOrNothingAt, &keptAside);
    if (!keptAside.isEmpty())
        AddLog(keptAside + keptAsideText);
    if (error == ReplaceError::NotReplaceable)
        return false;
    if (error) {
        qCWarning(filesLog).noquote()
            << QStringLiteral("Writing %1 failed: %2").arg(path, errorText(error));
        throw PlatformError::cannotCreateFile(path);
    }
    return true;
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

bool IsOwnIndex(const QString& folder, const QString& name)
{
    std::error_code openError;
    return name == indexName && beginsAsAnIndex(FolderIndexPath(folder), openError);
}

std::optional<QString> ForeignIndexRefusal(const QString& folder)
{
    if (mayBeIndexOrNothing(folder))
        return std::nullopt;
    if (heldOpenForWriting(folder, indexName))
        return heldIndexText;
    return foreignIndexText;
}

FolderIndexOutcome WriteFolderIndex(const FolderIndexInput& input, const LogSink& AddLog,
                                    const IndexProgress& progress)
{
    // Every page is read before anything is written, so that a page that
    // cannot be read leaves the old index as it was.
    const QByteArray lineEnd = QByteArrayLiteral("\r\n");
    // The charset right after the heading, which stays first so that an index
    // is known by its first bytes, older ones included. A browser looks for
    // it in the first 1024 bytes, which only a forum number some 900 bytes
    // long in the code page pushes it beyond.
    QByteArray index = headingLine(input) + lineEnd + charsetLine + lineEnd;
    const QStringList names = indexedNames(input.folder);
    const PageFolder folder(input.folder);
    for (qsizetype done = 0; done < names.size(); ++done) {
        appendEntryLine(index, names[done], input.linkText, folder);
        if (progress && !progress(done + 1, names.size()))
            return FolderIndexOutcome::Stopped;
    }
    // Once the pages have been read, so that a page saved under the name
    // meanwhile is not even swapped out; the replace judges again whatever
    // it swaps out.
    if (!mayBeIndexOrNothing(input.folder)) {
        if (heldOpenForWriting(input.folder, indexName))
            throwHeldForWriting(input.folder);
        return FolderIndexOutcome::NotAnIndex;
    }
    if (!replaceIndex(input.folder, index, AddLog))
        return FolderIndexOutcome::NotAnIndex;
    AddLog(FolderIndexPath(input.folder) + QStringLiteral(" - создан индекс ") +
           QString::number(names.size()) + QStringLiteral(" файлов"));
    return FolderIndexOutcome::Written;
}
