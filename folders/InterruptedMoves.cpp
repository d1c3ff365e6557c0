#include "InterruptedMoves.h"

#include "FolderIndex.h"
#include "platform/FileNames.h"
#include "platform/FileSearch.h"
#include "platform/HiddenName.h"

namespace {

// The hidden files and folders a mask finds, sorted, in one log line.
QStringList logHidden(const QString& folder, const QString& mask, const QString& what,
                      const LogSink& AddLog)
{
    QStringList names = findFiles(folder, mask).value_or(QStringList());
    if (!names.isEmpty()) {
        names.sort();
        AddLog(composePath(folder, mask) + what + names.join(QStringLiteral(", ")));
    }
    return names;
}

} // namespace

QStringList LogInterruptedMoves(const QString& folder, const LogSink& AddLog)
{
    QStringList names = logHidden(folder, hiddenNameMask,
                                  QStringLiteral(" - файлы прерванного перемещения: "), AddLog);
    logHidden(folder, earlierIndexDraftMask, indexDraftsText, AddLog);
    return names;
}

void LogInterruptedMovesBeforeBatch(const PageFiling& filing, const LogSink& AddLog)
{
    LogInterruptedMoves(filing.sourceFolder, AddLog);
    if (filing.move == PageMove::IntoTheDestination)
        LogInterruptedMoves(filing.destinationFolder, AddLog);
}
