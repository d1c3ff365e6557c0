#include "FolderIndex.h"

#include "IndexLink.h"
#include "PageFileScan.h"
#include "PageTitle.h"
#include "platform/Cp1251.h"
#include "platform/FileNames.h"
#include "platform/PlatformError.h"
#include "platform/UniqueFd.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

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
    QByteArray text = base;
    if (linkText == IndexLinkText::PageTitle) {
        // A title equal to the base name counts as none: either way it is the name.
        const QByteArray title = PageTitle(composePath(folder, name), base);
        if (title != base)
            text = IndexTitleHtml(title);
    }
    return "<a href=\"" + IndexHref(name) + "\">" + text + "</a><br>";
}

// Every page file of the folder but the index itself, which is still there
// while the new one is made.
QStringList indexedNames(const QString& folder)
{
    QStringList names = ScanPageFiles(folder);
    names.removeAll(indexName);
    return names;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t written = ::write(fd, bytes.data(), static_cast<size_t>(bytes.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

// A read-only index is kept, as the read-only attribute keeps a file from
// being deleted or rewritten where the program comes from.
bool isReadOnlyFile(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The new index while it is written, beside the old one under a hidden name
// that the page mask never matches. It is removed unless it was put in place.
class IndexDraft {
public:
    explicit IndexDraft(const QString& folder)
    {
        for (int attempt = 0; attempt < 100 && !m_file.isOpen(); ++attempt) {
            m_path = encodeFileName(composePath(
                folder, QStringLiteral(".index.html-%1")
                            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
            // Made by hand rather than by mkstemp so that the index gets the
            // permissions of any new file, not 0600.
            const int fd = ::open(m_path.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
            m_file.reset(fd);
        }
        if (!m_file.isOpen())
            m_path.clear();
    }
    IndexDraft(const IndexDraft&) = delete;
    IndexDraft& operator=(const IndexDraft&) = delete;
    ~IndexDraft()
    {
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }

    // Writes the whole index, makes it durable and puts it in place of
    // whatever the target is; a symbolic link there is replaced, never followed.
    bool replace(const QByteArray& target, QByteArrayView bytes)
    {
        if (!m_file.isOpen() || !writeAll(m_file.get(), bytes) || ::fsync(m_file.get()) != 0 ||
            !m_file.close())
            return false;
        if (::rename(m_path.constData(), target.constData()) != 0)
            return false;
        m_path.clear();
        return true;
    }

private:
    QByteArray m_path;
    UniqueFd m_file;
};

// The rename is made durable too; by now the index is in place whatever this
// says.
void syncFolder(const QString& folder)
{
    const UniqueFd handle(
        ::open(encodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.isOpen())
        ::fsync(handle.get());
}

void replaceIndex(const QString& folder, QByteArrayView bytes)
{
    const QString path = FolderIndexPath(folder);
    const QByteArray target = encodeFileName(path);
    if (isReadOnlyFile(target))
        throw PlatformError::cannotCreateFile(path);
    IndexDraft draft(folder);
    if (!draft.replace(target, bytes))
        throw PlatformError::cannotCreateFile(path);
    syncFolder(folder);
}

} // namespace

QString FolderIndexPath(const QString& folder)
{
    return composePath(folder, indexName);
}

bool FolderIndexExists(const QString& folder)
{
    struct stat status {};
    return ::lstat(encodeFileName(FolderIndexPath(folder)).constData(), &status) == 0;
}

void WriteFolderIndex(const FolderIndexInput& input, const LogSink& AddLog)
{
    // Every page is read before anything is written, so that a page that
    // cannot be read leaves the old index as it was.
    const QByteArray lineEnd = QByteArrayLiteral("\r\n");
    QByteArray index = headingLine(input) + lineEnd;
    const QStringList names = indexedNames(input.folder);
    for (const QString& name : names)
        index += entryLine(name, input.linkText, input.folder) + lineEnd;
    replaceIndex(input.folder, index);
    AddLog(FolderIndexPath(input.folder) + QStringLiteral(" - создан индекс ") +
           QString::number(names.size()) + QStringLiteral(" файлов"));
}
