#include "FileListFill.h"

#include "MissingFolder.h"
#include "PageFileScan.h"
#include "pages/Trim.h"
#include "platform/FileMove.h"
#include "platform/FileNames.h"
#include "platform/FileSearch.h"

#include <utility>

FileListFill FillFileList(const QString& forumNumber, const QString& sourceFolder,
                          const LogSink& AddLog)
{
    if (Trim(forumNumber).isEmpty())
        return {QStringLiteral("Для начала работы введите номер форума"), {}, {}};
    if (std::optional<QString> refusal = MissingFolderRefusal(sourceFolder))
        return {std::move(*refusal), {}, {}};
    FileListFill fill{{}, ScanPageFilesSilently(sourceFolder), {}};
    AddLog(composePath(sourceFolder, pageFileMask) + QStringLiteral(" - нашли ") +
           QString::number(fill.names.size()));
    fill.interruptedMoves = findFiles(sourceFolder, moveWorkingFileMask).value_or(QStringList());
    if (!fill.interruptedMoves.isEmpty()) {
        fill.interruptedMoves.sort();
        AddLog(composePath(sourceFolder, moveWorkingFileMask) +
               QStringLiteral(" - файлы прерванного перемещения: ") +
               fill.interruptedMoves.join(QStringLiteral(", ")));
    }
    return fill;
}
