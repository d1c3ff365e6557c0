#include "PageAnalysis.h"

#include "CompanionFolder.h"
#include "CompanionMove.h"
#include "DigitalName.h"
#include "FileComparison.h"
#include "FilingFailure.h"
#include "ForumNumbers.h"
#include "NameForLog.h"
#include "TargetName.h"
#include "platform/FileMove.h"
#include "platform/FileNames.h"
#include "platform/FileStatus.h"
#include "platform/PageTextStream.h"

#include <QFileInfo>

namespace {

struct Filed {
    std::error_code error; // none when the page went there
    ExistingTarget existing = ExistingTarget::NotCompared;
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
    return filedBy(moveFile(path, target), path, folder, target);
}

// What refuses the page before its folders go, so that they do not go and
// come back for nothing; the move itself still replaces nothing.
Filed refusedBeforeTheFolders(const QString& path, const QString& target, const QString& name)
{
    if (const std::error_code refused = checkTargetName(name))
        return {refused};
    return pathExists(target) ? standingAt(path, target) : Filed{};
}

QString failureLine(const char* words, FilingStep step, const QString& name, const Filed& filed)
{
    return QLatin1String(words) + QStringLiteral(": ") +
           FilingFailureReason(step, name, filed.error, filed.existing);
}

// A page with folders beside it goes with them at once, together or not at
// all: only a page alone waits for a group.
void moveWithItsFolders(const PageFiling& filing, PreparedPage& page, const QStringList& companions,
                        const LogSink& AddLog)
{
    PageAnalysis& analysis = page.analysis;
    const QString target = composePath(filing.destinationFolder, page.name);
    if (const Filed refused = refusedBeforeTheFolders(page.path, target, page.name);
        refused.error) {
        analysis.filingFailed = true;
        AddLog(failureLine("moving FAILED", FilingStep::Move, page.name, refused));
        return;
    }
    const auto reasonOf = [&](const Filed& filed) {
        return FilingFailureReason(FilingStep::Move, page.name, filed.error, filed.existing);
    };
    const PairedPage paired{
        page.path, target,
        [&]() -> std::optional<QString> {
            const Filed filed = fileAs(page.path, filing.destinationFolder, page.name);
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
        analysis.filingFailed = true;
        AddLog(QStringLiteral("moving FAILED: ") + *pair.failure);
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
    for (const QString& leftover : pair.leftovers)
        AddLog(leftover);
}

bool mayBeFiled(const PageFiling& filing)
{
    return filing.move == PageMove::IntoTheDestination ||
           (filing.renames && filing.move != PageMove::IntoAMissingFolder);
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

    if (!filing.forumMarker || analysis.pageText.indexOf(*filing.forumMarker) < 0) {
        AddLog(QStringLiteral("Не найден текст темы с форума на Вельтрани"));
        analysis.otherForums = ForumNumbersIn(analysis.pageText);
        return page;
    }
    if (filing.move == PageMove::IntoAMissingFolder)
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

    if (filing.renames && !page.name.isEmpty()) {
        if (itemName == page.name) {
            AddLog(QStringLiteral("renamed yet"));
        } else {
            if (const Filed filed = fileAs(page.path, filing.sourceFolder, page.name);
                filed.error) {
                analysis.filingFailed = true;
                AddLog(failureLine("renaming FAILED", FilingStep::Rename, page.name, filed));
            } else {
                page.path = composePath(filing.sourceFolder, page.name);
                analysis.renamedItemText = page.name;
                AddLog(QStringLiteral("renaming ok"));
            }
        }
    }

    switch (filing.move) {
    case PageMove::None:
    case PageMove::IntoAMissingFolder:
        break;
    case PageMove::IntoTheSource:
        analysis.filingFailed = true;
        AddLog(QStringLiteral("cannot rename : dir1 = dir2"));
        break;
    case PageMove::IntoTheDestination:
        if (shared) {
            analysis.filingFailed = true;
            AddLog(QStringLiteral("moving FAILED: ") + *shared);
        } else if (!companions.isEmpty()) {
            moveWithItsFolders(filing, page, companions, AddLog);
        } else if (const std::error_code refused = checkTargetName(page.name)) {
            analysis.filingFailed = true;
            AddLog(failureLine("moving FAILED", FilingStep::Move, page.name, {refused}));
        } else {
            page.moveFolder = filing.destinationFolder;
            page.moveTo = composePath(filing.destinationFolder, page.name);
        }
        break;
    }
    return page;
}

PageAnalysis FinishPage(PreparedPage page, const std::error_code& moved, const LogSink& AddLog)
{
    PageAnalysis& analysis = page.analysis;
    if (page.moveTo) {
        if (const Filed filed = filedBy(moved, page.path, page.moveFolder, *page.moveTo);
            filed.error) {
            analysis.filingFailed = true;
            AddLog(failureLine("moving FAILED", FilingStep::Move, page.name, filed));
        } else {
            page.path = *page.moveTo;
            analysis.moved = true;
            AddLog(QStringLiteral("moving ok"));
        }
    }
    if (page.path != page.listedPath)
        analysis.filed =
            recordFiledPage(page.listedPath, page.path, page.foldersFiled, page.fingerprint);
    return std::move(analysis);
}

PageAnalysis AnalysePage(const PageFiling& filing, const QString& itemName, const LogSink& AddLog)
{
    PreparedPage page = PreparePage(filing, itemName, AddLog);
    const std::error_code moved =
        page.moveTo ? moveFile(page.path, *page.moveTo) : std::error_code();
    return FinishPage(std::move(page), moved, AddLog);
}
