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
    std::vector<FolderIndexInput> due;
    const auto touches = [&changed](const QString& folder) {
        if (sameFolder(folder, changed.sourceFolder))
            return true;
        return std::any_of(changed.pages.begin(), changed.pages.end(), [&](const FiledPage& page) {
            return std::any_of(page.moves.begin(), page.moves.end(), [&](const FiledMove& move) {
                return sameFolder(folder, QFileInfo(move.filedPath).path()) ||
                       sameFolder(folder, QFileInfo(move.originalPath).path());
            });
        });
    };
    std::copy_if(written.begin(), written.end(), std::back_inserter(due),
                 [&](const FolderIndexInput& index) { return touches(index.folder); });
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
