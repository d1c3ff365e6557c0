#include "InterruptedMoves.h"

#include "FolderIndex.h"
#include "platform/FileNames.h"
#include "platform/FileSearch.h"
#include "platform/HiddenName.h"

#include <utility>
#include <vector>

namespace {

// The hidden files and folders found for a mask, sorted, in one log line.
void logHidden(const QString& folder, const QString& mask, QStringList& names, const QString& what,
               const LogSink& AddLog)
{
    if (!names.isEmpty()) {
        names.sort();
        AddLog(composePath(folder, mask) + what + names.join(QStringLiteral(", ")));
    }
}

} // namespace

QStringList LogInterruptedMoves(const QString& folder, const LogSink& AddLog)
{
    // One reading of the folder for both kinds: an archive may hold many
    // thousands of pages.
    std::vector<QStringList> found =
        findFilesByMasks(folder, {hiddenNameMask, earlierIndexDraftMask})
            .value_or(std::vector<QStringList>(2));
    return LogInterruptedMovesFound(folder, std::move(found[0]), std::move(found[1]), AddLog);
}

QStringList LogInterruptedMovesFound(const QString& folder, QStringList working,
                                     QStringList earlierDrafts, const LogSink& AddLog)
{
    logHidden(folder, hiddenNameMask, working, QStringLiteral(" - файлы прерванного перемещения: "),
              AddLog);
    logHidden(folder, earlierIndexDraftMask, earlierDrafts, indexDraftsText, AddLog);
    return working;
}

void LogInterruptedMovesBeforeBatch(const PageFiling& filing, const LogSink& AddLog)
{
    LogInterruptedMoves(filing.sourceFolder, AddLog);
    if (filing.move == PageMove::IntoTheDestination)
        LogInterruptedMoves(filing.destinationFolder, AddLog);
}
