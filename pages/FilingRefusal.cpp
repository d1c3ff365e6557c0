/*
 * Decides from the state of the folders whether a page's move or rename is worth trying.
 * moveRefusal() and renameRefusal() return the first reason they meet, worded for the log, and
 * nothing when no check objects. savesToWeigh() comes before moveRefusal(): its verdict tells the
 * caller which archive names to put into leavingArchive.
 */
#include "FilingRefusal.h"

#include "CompanionMove.h"
#include "CompanionTree.h"
#include "FileComparison.h"
#include "FilingFailure.h"
#include "TargetName.h"
#include "platform/FileNames.h"
#include "platform/FileStatus.h"

namespace {

// Why a file standing at the target keeps the page out, its bytes compared.
QString takenBy(FilingStep step, const PageToFile& page, const QString& target)
{
    // Three outcomes: an empty optional means that the comparison could not be made, which must
    // not pass for different bytes.
    const std::optional<bool> same = holdTheSameBytes(page.path, target);
    return FilingFailureReason(step, page.name, std::make_error_code(std::errc::file_exists),
                               !same   ? ExistingTarget::NotCompared
                               : *same ? ExistingTarget::SameBytes
                                       : ExistingTarget::OtherBytes);
}

std::optional<QString> refusedName(FilingStep step, const QString& name)
{
    if (const std::error_code refused = checkTargetName(name))
        return FilingFailureReason(step, name, refused);
    return std::nullopt;
}

} // namespace

std::optional<QString> moveRefusal(const PageFiling& filing, const PageToFile& page)
{
    if (page.sharedFolder)
        return page.sharedFolder;
    if (std::optional<QString> refused = refusedName(FilingStep::Move, page.name))
        return refused;
    if (!filing.destinationTakesFiles)
        return QStringLiteral("в каталог архива нельзя писать");
    // A name in leavingArchive counts as free although it still exists. With N and folder F listed
    // there, neither refuses the page, while an existing folder G that is not listed does. The
    // names are compared exactly, case included.
    const auto staysTaken = [&](const QString& name, const QString& path) {
        return pathExists(path) && !page.leavingArchive.contains(name);
    };
    if (const QString target = composePath(filing.destinationFolder, page.name);
        staysTaken(page.name, target))
        return takenBy(FilingStep::Move, page, target);
    for (const QString& folder : page.folders)
        if (staysTaken(folder, composePath(filing.destinationFolder, folder)))
            return alreadyInTheArchive(filing.sourceFolder, filing.destinationFolder, folder);
    // Onto another file system a folder goes file by file, and one that
    // another program holds open refuses it: asked before the page is
    // renamed, so that the page keeps its saved name and stays paired with
    // its folder.
    if (!page.folders.isEmpty() && !onOneFileSystem(filing.sourceFolder, filing.destinationFolder))
        for (const QString& folder : page.folders)
            if (const std::optional<QString> held =
                    fileHeldOpenIn(composePath(filing.sourceFolder, folder)))
                return heldFileReason(folder, *held);
    return std::nullopt;
}

std::optional<QString> renameRefusal(const PageFiling& filing, const PageToFile& page)
{
    if (std::optional<QString> refused = refusedName(FilingStep::Rename, page.name))
        return refused;
    // Whatever stands under the new name refuses, the page itself included, so a page that already
    // bears its number must not be passed here.
    if (const QString target = composePath(filing.sourceFolder, page.name); pathExists(target))
        return takenBy(FilingStep::Rename, page, target);
    return std::nullopt;
}

std::optional<SavesCompared> savesToWeigh(const PageFiling& filing, const PageToFile& page)
{
    // An empty or refused name is turned away before a path is built from it; the reason for the
    // refusal is left to moveRefusal().
    if (!filing.newestSaveToTrash || filing.move != PageMove::IntoTheDestination ||
        page.name.isEmpty() || checkTargetName(page.name))
        return std::nullopt;
    const QString archived = composePath(filing.destinationFolder, page.name);
    if (!pathExists(archived)) // the common case, which needs no read
        return std::nullopt;
    return compareSaves({filing.sourceFolder, page.path, page.folders, filing.destinationFolder,
                         archived, filing.bodyCapacity});
}
