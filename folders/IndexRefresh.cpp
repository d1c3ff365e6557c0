#include "IndexRefresh.h"

#include "platform/FileStatus.h"
#include "platform/PlatformError.h"
#include "platform/WriterCheck.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

bool sameFolder(const QString& one, const QString& other)
{
    return one == other || namesSameFile(one, other);
}

QString outOfDate(const FolderIndexInput& input, const QString& why)
{
    return QStringLiteral("Индекс ") + FolderIndexPath(input.folder) +
           QStringLiteral(" устарел: ") + why;
}

} // namespace

void rememberIndex(std::vector<FolderIndexInput>& written, const FolderIndexInput& input)
{
    std::erase_if(written, [&](const FolderIndexInput& earlier) {
        return sameFolder(earlier.folder, input.folder);
    });
    written.push_back(input);
}

std::vector<FolderIndexInput> indexesToRefresh(const std::vector<FolderIndexInput>& written,
                                               const FilingRecord& changed)
{
    // The folders the filing touched, each once: a batch of thousands of
    // pages touches two or three, and each comparison may ask the system.
    QStringList touched{changed.sourceFolder};
    for (const FiledPage& page : changed.pages)
        for (const FiledMove& move : page.moves)
            for (const QString& path : {move.filedPath, move.originalPath})
                if (const QString folder = QFileInfo(path).path(); !touched.contains(folder))
                    touched << folder;
    std::vector<FolderIndexInput> due;
    std::copy_if(written.begin(), written.end(), std::back_inserter(due),
                 [&](const FolderIndexInput& index) {
                     return std::any_of(touched.begin(), touched.end(), [&](const QString& folder) {
                         return sameFolder(index.folder, folder);
                     });
                 });
    return due;
}

void refreshIndex(const FolderIndexInput& input, const LogSink& AddLog)
{
    try {
        if (WriteFolderIndex(input, AddLog) == FolderIndexOutcome::NotAnIndex)
            AddLog(outOfDate(input, QStringLiteral("на его месте теперь файл другой программы")));
    } catch (const PlatformError& error) {
        // The error report's words name no reason; a writer is one to tell.
        AddLog(outOfDate(input, heldOpenForWriting(input.folder, QStringLiteral("index.html"))
                                    ? heldIndexText
                                    : error.message()));
    } catch (const std::exception& error) {
        AddLog(outOfDate(input, QString::fromLocal8Bit(error.what())));
    }
}
