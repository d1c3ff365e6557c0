#include "FileListFill.h"

#include "FolderIndex.h"
#include "InterruptedMoves.h"
#include "ListedPageFiles.h"
#include "MissingFolder.h"
#include "PageFileScan.h"
#include "pages/Trim.h"
#include "platform/FileMove.h"
#include "platform/FileNames.h"
#include "platform/FileSearch.h"
#include "platform/HiddenName.h"

#include <QFileInfo>

#include <utility>
#include <vector>

namespace {

bool isAnotherFolder(const QString& folder, const QString& sourceFolder)
{
    if (Trim(folder).isEmpty())
        return false;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && canonical != QFileInfo(sourceFolder).canonicalFilePath();
}

} // namespace

FileListFill FillFileList(const QString& forumNumber, const QString& sourceFolder,
                          const LogSink& AddLog, const QString& archiveFolder)
{
    if (Trim(forumNumber).isEmpty())
        return {QStringLiteral("Для начала работы введите номер форума"), {}, {}};
    if (std::optional<QString> refusal = MissingFolderRefusal(sourceFolder))
        return {std::move(*refusal), {}, {}};
    // The pages and what interrupted moves left, from one reading of the
    // folder.
    std::vector<QStringList> found =
        findFilesByMasks(sourceFolder, {pageFileMask, hiddenNameMask, earlierIndexDraftMask})
            .value_or(std::vector<QStringList>(3));
    ListedPageFiles listed = ListedPageFilesAmong(sourceFolder, std::move(found[0]));
    FileListFill fill{{}, std::move(listed.names), {}};
    AddLog(composePath(sourceFolder, pageFileMask) + QStringLiteral(" - нашли ") +
           QString::number(fill.names.size()) +
           (listed.ownIndexLeftOut ? QStringLiteral(" (свой index.html не в списке)") : QString()));
    fill.interruptedMoves =
        LogInterruptedMovesFound(sourceFolder, std::move(found[1]), std::move(found[2]), AddLog);
    if (isAnotherFolder(archiveFolder, sourceFolder))
        LogInterruptedMoves(archiveFolder, AddLog);
    return fill;
}
