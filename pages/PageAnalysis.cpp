#include "PageAnalysis.h"

#include "CompanionFolder.h"
#include "CompanionMove.h"
#include "DigitalName.h"
#include "FileComparison.h"
#include "FilingFailure.h"
#include "FilingRefusal.h"
#include "ForumNumbers.h"
#include "MoveLeftOvers.h"
#include "NameForLog.h"
#include "SaveInTrash.h"
#include "SavesCompared.h"
#include "TargetName.h"
#include "platform/FileMove.h"
#include "platform/FileNames.h"
#include "platform/FileStatus.h"
#include "platform/PageTextStream.h"

#include <QFileInfo>
#include <QLocale>

namespace {

struct Filed {
    std::error_code error; // none when the page went there
    ExistingTarget existing = ExistingTarget::NotCompared;
    QStringList leftOvers = {}; // what the move left standing, one log line each
};

// A move's "no such file" names neither side: the page is looked for first,
// since one that has gone (another instance of the program took it) is the
// likelier reason, and a folder that is there is not the one missing.
std::error_code whatWasMissing(const QString& path, const QString& folder)
{
    if (!pathExists(path) || QFileInfo(folder).isDir())
        return MissingOnFiling::PageGone;
    return MissingOnFiling::NoFolder;
}

Filed standingAt(const QString& path, const QString& target)
{
    const std::optional<bool> same = holdTheSameBytes(path, target);
    return {std::make_error_code(std::errc::file_exists), !same   ? ExistingTarget::NotCompared
                                                          : *same ? ExistingTarget::SameBytes
                                                                  : ExistingTarget::OtherBytes};
}

// What a move's error says, the target's bytes compared where it exists.
Filed filedBy(const std::error_code& error, const QString& path, const QString& folder,
              const QString& target)
{
    if (error == std::errc::no_such_file_or_directory)
        return {whatWasMissing(path, folder)};
    if (error != std::errc::file_exists)
        return {error};
    return standingAt(path, target);
}

// Files the page at path under the digital name in a folder.
Filed fileAs(const QString& path, const QString& folder, const QString& name)
{
    if (const std::error_code refused = checkTargetName(name))
        return {refused};
    const QString target = composePath(folder, name);
    QStringList leftOvers;
    Filed filed = filedBy(moveFileNoting(path, target, leftOvers), path, folder, target);
    filed.leftOvers = std::move(leftOvers);
    return filed;
}

// A rename or move that was asked for did not happen: its log line, and its
// reason kept for the batch's list of pages not filed.
void failFiling(PageAnalysis& analysis, const char* words, const QString& reason,
                const LogSink& AddLog)
{
    analysis.filingFailed = true;
    analysis.failureReason = reason;
    AddLog(QLatin1String(words) + QStringLiteral(": ") + reason);
}

void failFiling(PageAnalysis& analysis, const char* words, FilingStep step, const QString& name,
                const Filed& filed, const LogSink& AddLog)
{
    failFiling(analysis, words, FilingFailureReason(step, name, filed.error, filed.existing),
               AddLog);
}

// A page with folders beside it goes with them at once, together or not at
// all: only a page alone waits for a group.
void moveWithItsFolders(const PageFiling& filing, PreparedPage& page, const QStringList& companions,
                        const LogSink& AddLog)
{
    PageAnalysis& analysis = page.analysis;
    const QString target = composePath(filing.destinationFolder, page.name);
    const auto reasonOf = [&](const Filed& filed) {
        return FilingFailureReason(FilingStep::Move, page.name, filed.error, filed.existing);
    };
    QStringList pageLeftOvers; // logged after the pair's outcome
    const PairedPage paired{
        page.path, target,
        [&]() -> std::optional<QString> {
            const Filed filed = fileAs(page.path, filing.destinationFolder, page.name);
            pageLeftOvers += filed.leftOvers;
            if (!filed.error)
                return std::nullopt;
            return reasonOf(filed);
        },
        [&](const std::error_code& error) {
            return reasonOf(filedBy(error, page.path, filing.destinationFolder, target));
        }};
    const CompanionMove pair =
        moveWithCompanions(filing.sourceFolder, filing.destinationFolder, companions, paired);
    if (pair.failure) {
        failFiling(analysis, "moving FAILED", *pair.failure, AddLog);
    } else {
        page.path = target;
        analysis.moved = true;
        analysis.foldersMoved = pair.foldersMoved;
        AddLog(QStringLiteral("moving ok"));
        for (const QString& folder : pair.foldersMoved) {
            AddLog(QStringLiteral("вместе с папкой ") + NameForLog(folder));
            page.foldersFiled.push_back({composePath(filing.sourceFolder, folder),
                                         composePath(filing.destinationFolder, folder)});
        }
    }
    for (const QString& leftover : pageLeftOvers + pair.leftovers)
        AddLog(leftover);
}

// Renames the page to its digital name in its own folder; a rename that
// fails leaves the move, if any, to take the page under its saved name. The
// rename itself refuses a taken or refused name, with the reason the plan
// gives beforehand (see renameRefusal), so the batch asks nothing first.
void renameInItsFolder(const PageFiling& filing, PreparedPage& page, const LogSink& AddLog)
{
    PageAnalysis& analysis = page.analysis;
    if (const Filed filed = fileAs(page.path, filing.sourceFolder, page.name); filed.error) {
        failFiling(analysis, "renaming FAILED", FilingStep::Rename, page.name, filed, AddLog);
        for (const QString& leftOver : filed.leftOvers)
            AddLog(leftOver);
    } else {
        page.path = composePath(filing.sourceFolder, page.name);
        analysis.renamedItemText = page.name;
        AddLog(QStringLiteral("renaming ok"));
        for (const QString& leftOver : filed.leftOvers)
            AddLog(leftOver);
    }
}

QString dayOf(const QDateTime& time)
{
    return QLocale::system().toString(time.toLocalTime().date(), QLocale::ShortFormat);
}

QString olderSaveLine(const QString& olderName, const QDateTime& older, const QDateTime& newer)
{
    return QStringLiteral("старое сохранение ") + NameForLog(olderName) + QStringLiteral(" (") +
           dayOf(older) + QStringLiteral(") — в корзину, в архиве новое (") + dayOf(newer) +
           QStringLiteral(")");
}

void logFoldersInTrash(const std::vector<FiledMove>& moves, const LogSink& AddLog)
{
    for (const FiledMove& move : moves)
        if (move.isFolder)
            AddLog(QStringLiteral("в корзину вместе с ним папка ") +
                   NameForLog(QFileInfo(move.originalPath).fileName()));
}

QStringList pathsIn(const QString& folder, const QStringList& names)
{
    QStringList paths;
    for (const QString& name : names)
        paths << composePath(folder, name);
    return paths;
}

// The archive keeps its own save, the same or a newer one: the page goes to
// the trash with its folders under its saved name, or stays where the trash
// cannot take it all.
void trashTheSourceSave(const PageFiling& filing, PreparedPage& page, const QStringList& companions,
                        const SavesCompared& saves, const LogSink& AddLog)
{
    PageAnalysis& analysis = page.analysis;
    const bool repeat = saves.verdict == SavesVerdict::SameSave;
    const TrashedSave trashed = putInTrash(
        {page.path, page.fingerprint, pathsIn(filing.sourceFolder, companions), saves.sourceTime});
    if (trashed.failure) {
        failFiling(analysis, "moving FAILED",
                   (repeat ? QStringLiteral("повтор: в архиве тот же файл; ")
                           : QStringLiteral("в архиве новое сохранение ") + NameForLog(page.name) +
                                 QStringLiteral("; ")) +
                       *trashed.failure,
                   AddLog);
        for (const QString& note : trashed.notes)
            AddLog(note);
        return;
    }
    analysis.trashed = true;
    AddLog(repeat ? QStringLiteral("повтор: в архиве тот же файл, копия — в корзину")
                  : olderSaveLine(QFileInfo(page.path).fileName(), saves.sourceTime,
                                  saves.archiveTime));
    logFoldersInTrash(trashed.moves, AddLog);
    analysis.filed = FiledPage{trashed.moves};
}

// The archive's older save goes to the trash with its folders, so that the
// page can take its place; why not, where the trash cannot take it all.
std::optional<QString> clearOlderSave(const PageFiling& filing, PreparedPage& page,
                                      const SavesCompared& saves, const LogSink& AddLog)
{
    const TrashedSave trashed =
        putInTrash({composePath(filing.destinationFolder, page.name), std::nullopt,
                    pathsIn(filing.destinationFolder, saves.archiveFolders), saves.archiveTime});
    for (const QString& note : trashed.notes)
        AddLog(note);
    if (trashed.failure)
        return QStringLiteral("в архиве старое сохранение ") + NameForLog(page.name) +
               QStringLiteral("; ") + *trashed.failure;
    page.olderInTrash = trashed.moves;
    page.olderInTrashLine = olderSaveLine(page.name, saves.archiveTime, saves.sourceTime);
    return std::nullopt;
}

// Once the page's move is known: the older save stays in the trash when the
// page took its place, and comes back to it when the page did not.
void settleOlderSave(PreparedPage& page, const LogSink& AddLog)
{
    if (page.olderInTrash.empty())
        return;
    if (page.analysis.moved) {
        AddLog(page.olderInTrashLine);
        logFoldersInTrash(page.olderInTrash, AddLog);
        return;
    }
    const QStringList notes = takeOutOfTrash(page.olderInTrash);
    if (notes.isEmpty())
        AddLog(QStringLiteral("старое сохранение ") + NameForLog(page.name) +
               QStringLiteral(" возвращено из корзины на место"));
    for (const QString& note : notes)
        AddLog(note);
    page.olderInTrash.clear();
}

// A move that can be known not to happen renames nothing either.
bool mayRename(PageMove move)
{
    return move != PageMove::IntoAMissingFolder && move != PageMove::NoFolderChosen;
}

bool mayBeFiled(const PageFiling& filing)
{
    return filing.move == PageMove::IntoTheDestination ||
           (filing.renames && mayRename(filing.move));
}

} // namespace

PreparedPage PreparePage(const PageFiling& filing, const QString& itemName, const LogSink& AddLog,
                         const std::function<void(const QString& name)>& beforeFiling)
{
    PreparedPage page;
    page.listedPath = composePath(filing.sourceFolder, itemName);
    page.path = page.listedPath;
    AddLog(QStringLiteral("---------------------------"));
    AddLog(page.path);

    PageAnalysis& analysis = page.analysis;
    // Only a page that may be filed needs the proof for the undo; without
    // it the record would read the page again.
    PageTextAndDigest read = mayBeFiled(filing)
                                 ? readPageTextAndDigest(page.path, filing.bodyCapacity)
                                 : PageTextAndDigest{readPageText(page.path, filing.bodyCapacity),
                                                     std::nullopt, std::nullopt};
    analysis.pageText = std::move(read.text);
    page.fingerprint = std::move(read.digest);
    page.length = read.length;
    analysis.charset = prescanCharset(analysis.pageText);
    page.name = decodeDigitalName(FindDigitalName(analysis.pageText, analysis.charset, AddLog),
                                  analysis.charset);
    analysis.digitalName = page.name;

    if (!filing.forumMarker || analysis.pageText.indexOf(*filing.forumMarker) < 0) {
        AddLog(QStringLiteral("Не найден текст темы с форума на Вельтрани"));
        analysis.otherForums = ForumNumbersIn(analysis.pageText);
        return page;
    }
    if (!mayRename(filing.move))
        return page;
    CompanionClaims ownClaims(filing.sourceFolder, filing.bodyCapacity);
    CompanionClaims& claims = filing.companionClaims ? *filing.companionClaims : ownClaims;
    // Found under the page's saved name: a rename keeps the folder's.
    const QStringList companions = filing.move == PageMove::IntoTheDestination
                                       ? companionFolders(itemName, analysis.pageText,
                                                          analysis.charset, claims.foldersBeside())
                                       : QStringList();
    const std::optional<QString> shared = sharedCompanionRefusal(claims, companions, itemName);
    if (beforeFiling)
        beforeFiling(page.name);
    // Asked after beforeFiling, so that a waiting page of the same name is
    // in its place by then.
    PageToFile toFile{page.path, page.name, companions, shared};
    const std::optional<SavesCompared> saves = shared ? std::nullopt : savesToWeigh(filing, toFile);
    if (saves &&
        (saves->verdict == SavesVerdict::SourceOlder || saves->verdict == SavesVerdict::SameSave)) {
        trashTheSourceSave(filing, page, companions, *saves, AddLog);
        return page;
    }
    if (saves && saves->verdict == SavesVerdict::ArchiveOlder)
        toFile.leavingArchive = QStringList{page.name} + saves->archiveFolders;
    std::optional<QString> moveRefused =
        filing.move == PageMove::IntoTheDestination ? moveRefusal(filing, toFile) : std::nullopt;
    // The older save leaves only once nothing else keeps the page out.
    if (!moveRefused && !toFile.leavingArchive.isEmpty())
        moveRefused = clearOlderSave(filing, page, *saves, AddLog);
    const bool renames = filing.renames && !page.name.isEmpty();

    if (renames && itemName == page.name) {
        AddLog(QStringLiteral("renamed yet"));
    } else if (renames && !moveRefused) {
        renameInItsFolder(filing, page, AddLog);
    }

    switch (filing.move) {
    case PageMove::None:
    case PageMove::IntoAMissingFolder:
    case PageMove::NoFolderChosen:
        break;
    case PageMove::IntoTheSource:
        analysis.filingFailed = true;
        analysis.failureReason = QStringLiteral("каталог архива — тот же, что исходный");
        AddLog(QStringLiteral("cannot rename : dir1 = dir2"));
        break;
    case PageMove::IntoTheDestination:
        if (moveRefused) {
            failFiling(analysis, "moving FAILED", *moveRefused, AddLog);
            if (renames && itemName != page.name)
                AddLog(nameKeptLine);
        } else if (!companions.isEmpty()) {
            moveWithItsFolders(filing, page, companions, AddLog);
        } else {
            page.moveFolder = filing.destinationFolder;
            page.moveTo = composePath(filing.destinationFolder, page.name);
        }
        break;
    }
    return page;
}

PageAnalysis FinishPage(PreparedPage page, const std::error_code& moved, const LogSink& AddLog,
                        const QStringList& leftOverLines)
{
    PageAnalysis& analysis = page.analysis;
    if (page.moveTo) {
        if (const Filed filed = filedBy(moved, page.path, page.moveFolder, *page.moveTo);
            filed.error) {
            failFiling(analysis, "moving FAILED", FilingStep::Move, page.name, filed, AddLog);
        } else {
            page.path = *page.moveTo;
            analysis.moved = true;
            AddLog(QStringLiteral("moving ok"));
        }
    }
    for (const QString& leftOver : leftOverLines)
        AddLog(leftOver);
    settleOlderSave(page, AddLog);
    if (page.path != page.listedPath)
        analysis.filed =
            recordFiledPage(page.listedPath, page.path, page.foldersFiled, page.fingerprint);
    // The undo takes the page out of the archive first, then the older save
    // out of the trash into its place.
    if (!analysis.filed && !page.olderInTrash.empty())
        AddLog(QStringLiteral("старое сохранение в корзине, вернуть его можно только вручную: ") +
               page.olderInTrash.front().filedPath);
    if (analysis.filed)
        analysis.filed->moves.insert(analysis.filed->moves.end(), page.olderInTrash.begin(),
                                     page.olderInTrash.end());
    return std::move(analysis);
}

PageAnalysis AnalysePage(const PageFiling& filing, const QString& itemName, const LogSink& AddLog)
{
    PreparedPage page = PreparePage(filing, itemName, AddLog);
    QStringList leftOvers;
    const std::error_code moved =
        page.moveTo ? moveFileNoting(page.path, *page.moveTo, leftOvers) : std::error_code();
    return FinishPage(std::move(page), moved, AddLog, leftOvers);
}
