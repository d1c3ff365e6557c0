#include "PageFiling.h"

#include "Trim.h"
#include "platform/Cp1251.h"
#include "platform/FileStatus.h"

#include <QFileInfo>

namespace {

// A blank typed around the number is no part of it: "14 " is forum 14.
std::optional<QByteArray> forumMarkerOf(const QString& forumNumber)
{
    const std::optional<QByteArray> number = encodeCp1251Exactly(Trim(forumNumber));
    if (!number)
        return std::nullopt;
    return "/cgi-bin/forum/forum" + *number + ".cgi";
}

PageMove moveOf(const PageFilingChoice& choice)
{
    const QString destination = Trim(choice.destinationFolder);
    if (!choice.moveToFolder)
        return PageMove::None;
    if (destination.isEmpty() || !choice.destinationChosen)
        return PageMove::NoFolderChosen;
    if (destination == Trim(choice.sourceFolder) ||
        namesSameFile(choice.destinationFolder, choice.sourceFolder))
        return PageMove::IntoTheSource;
    if (!QFileInfo(choice.destinationFolder).isDir())
        return PageMove::IntoAMissingFolder;
    return PageMove::IntoTheDestination;
}

} // namespace

PageFiling PlanPageFiling(const PageFilingChoice& choice)
{
    PageFiling filing{choice.sourceFolder,
                      forumMarkerOf(choice.forumNumber),
                      choice.renameToDigitalName,
                      moveOf(choice),
                      choice.destinationFolder,
                      choice.bodyCapacity,
                      {},
                      true,
                      choice.newestSaveToTrash};
    if (filing.move == PageMove::IntoTheDestination) {
        filing.companionClaims =
            std::make_shared<CompanionClaims>(filing.sourceFolder, filing.bodyCapacity);
        filing.destinationTakesFiles = folderTakesNewEntries(filing.destinationFolder);
    }
    return filing;
}
