#include "CompanionMove.h"

#include "CompanionTree.h"
#include "FileComparison.h"
#include "FilingFailure.h"
#include "MoveLeftOvers.h"
#include "NameForLog.h"
#include "platform/FileMove.h"
#include "platform/FileNames.h"
#include "platform/FileSearch.h"
#include "platform/FolderNames.h"

namespace {

// A tree deeper than this is not compared: the reason then only says that
// something stands there.
constexpr int comparedDepth = 32;

bool holdsFolder(const QStringList& folders, const QString& name)
{
    for (const QString& folder : folders)
        if (sameFileName(folder, name))
            return true;
    return false;
}

// Whether two folders hold the same names with the same bytes, all the way
// down; empty when that cannot be told. Links and special files are not
// listed, so they do not count.
std::optional<bool> holdTheSameFiles(const QString& first, const QString& second, int depth = 0)
{
    if (depth > comparedDepth)
        return std::nullopt;
    const std::optional<QStringList> names = findFiles(first, u"*");
    const std::optional<QStringList> otherNames = findFiles(second, u"*");
    if (!names || !otherNames)
        return std::nullopt;
    if (*names != *otherNames)
        return false;
    const QStringList folders = findFolders(first);
    const QStringList otherFolders = findFolders(second);
    for (const QString& name : *names) {
        if (name == u"." || name == u"..")
            continue;
        const bool isFolder = folders.contains(name);
        if (isFolder != otherFolders.contains(name))
            return false;
        const std::optional<bool> same =
            isFolder
                ? holdTheSameFiles(composePath(first, name), composePath(second, name), depth + 1)
                : holdTheSameBytes(composePath(first, name), composePath(second, name));
        if (!same || !*same)
            return same;
    }
    return true;
}

} // namespace

namespace {

// Why the folder may not go from one folder into the other: something
// stands at its name there. The archive is named as such, and the source
// folder, which a move back goes into, as the page's folder.
QString alreadyThere(const QString& from, const QString& into, const QString& folder,
                     FilingStep step)
{
    const QString there = step == FilingStep::Move ? QStringLiteral("в архиве уже есть ")
                                                   : QStringLiteral("в каталоге уже есть ");
    const QString shown = NameForLog(folder);
    if (!holdsFolder(findFolders(into), folder))
        return there + shown + QStringLiteral(", не папка");
    const std::optional<bool> same =
        holdTheSameFiles(composePath(from, folder), composePath(into, folder));
    QString reason = there + QStringLiteral("папка ") + shown;
    if (same)
        reason += *same ? QStringLiteral(", с теми же файлами") : QStringLiteral(", с другими");
    return reason;
}

} // namespace

QString alreadyInTheArchive(const QString& source, const QString& destination,
                            const QString& folder)
{
    return alreadyThere(source, destination, folder, FilingStep::Move);
}

namespace {

QString folderFailure(const QString& from, const QString& into, const QString& folder,
                      FilingStep step, std::error_code error)
{
    if (error == std::errc::file_exists)
        return alreadyThere(from, into, folder, step);
    if (error == std::errc::cross_device_link)
        return QStringLiteral("папка ") + NameForLog(folder) +
               QStringLiteral(" не переносится на другой диск");
    return QStringLiteral("папка ") + NameForLog(folder) + QStringLiteral(": ") +
           FilingFailureReason(step, folder, error);
}

} // namespace

TreeMove moveFolderUnderItsName(const QString& fromFolder, const QString& toFolder,
                                const QString& name, FilingStep step,
                                const std::optional<FileAlong>& along)
{
    QStringList notes;
    const std::error_code renamed =
        moveFileNoting(composePath(fromFolder, name), composePath(toFolder, name), notes);
    if (renamed == std::errc::cross_device_link)
        return moveTree(fromFolder, toFolder, name, step, along);
    return {renamed, QString(), notes, std::nullopt};
}

std::optional<QString> sharedCompanionRefusal(CompanionClaims& claims, const QStringList& folders,
                                              const QString& pageName)
{
    for (const QString& folder : folders) {
        const std::optional<QStringList> others = claims.otherPagesNeeding(folder, pageName);
        if (!others)
            return QStringLiteral("не прочесть каталог, чтобы узнать, нужна ли папка ") +
                   NameForLog(folder) + QStringLiteral(" другим страницам");
        if (others->isEmpty())
            continue;
        QString reason = QStringLiteral("папка ") + NameForLog(folder) +
                         QStringLiteral(" нужна и странице ") + NameForLog(others->first());
        if (others->size() > 1)
            reason += QStringLiteral(" (и другим: %1)").arg(others->size() - 1);
        return reason;
    }
    return std::nullopt;
}

namespace {

TreeMove moveFolder(const QString& fromFolder, const QString& toFolder, const QString& folder,
                    FilingStep step, const std::optional<FileAlong>& along = std::nullopt)
{
    TreeMove went = moveFolderUnderItsName(fromFolder, toFolder, folder, step, along);
    if (went.error && went.reason.isEmpty())
        went.reason = folderFailure(fromFolder, toFolder, folder, step, went.error);
    return went;
}

// Puts back the folders moved so far, the last first.
QStringList putBack(const QString& source, const QString& destination, const QStringList& moved)
{
    QStringList leftovers;
    for (auto folder = moved.crbegin(); folder != moved.crend(); ++folder) {
        const TreeMove back = moveFolder(destination, source, *folder, FilingStep::MoveBack);
        leftovers += back.notes;
        if (back.error)
            leftovers.push_back(
                QStringLiteral("папка ") + NameForLog(*folder) +
                QStringLiteral(" осталась в архиве, ") + composePath(destination, *folder) +
                QStringLiteral(", страница — в каталоге: ") +
                closedFolderRefusal(back.error, source, WrittenFolder::Source)
                    .value_or(FilingFailureReason(FilingStep::MoveBack, *folder, back.error)));
    }
    return leftovers;
}

// Why a folder may not move at all: something in it that no move takes.
std::optional<QString> specialFileRefusal(const QString& sourceFolder, const QStringList& folders)
{
    for (const QString& folder : folders) {
        const std::optional<std::vector<TreeEntry>> entries =
            listTree(composePath(sourceFolder, folder));
        if (!entries)
            continue; // a rename takes it as it is; a move entry by entry refuses it
        if (const std::optional<QString> special = specialFileIn(*entries))
            return QStringLiteral("в папке ") + NameForLog(folder) +
                   QStringLiteral(" есть особый файл ") + NameForLog(*special);
    }
    return std::nullopt;
}

} // namespace

CompanionMove moveWithCompanions(const QString& sourceFolder, const QString& destinationFolder,
                                 const QStringList& folders, const PairedPage& page)
{
    CompanionMove result;
    if ((result.failure = specialFileRefusal(sourceFolder, folders)))
        return result;
    QStringList moved;
    bool pageWent = false;
    for (const QString& folder : folders) {
        const bool last = folder == folders.back();
        const TreeMove went =
            moveFolder(sourceFolder, destinationFolder, folder, FilingStep::Move,
                       last ? std::optional(FileAlong{page.from, page.to}) : std::nullopt);
        result.leftovers += went.notes;
        if (went.error) {
            if (went.along && *went.along)
                result.failure = page.reasonOf(*went.along);
            else if (went.error == std::errc::file_exists)
                result.failure = alreadyInTheArchive(sourceFolder, destinationFolder, folder);
            else
                result.failure = went.reason;
            result.leftovers += putBack(sourceFolder, destinationFolder, moved);
            return result;
        }
        pageWent = went.along.has_value();
        moved.push_back(folder);
    }
    if (!pageWent && (result.failure = page.move())) {
        result.leftovers += putBack(sourceFolder, destinationFolder, moved);
        return result;
    }
    result.foldersMoved = std::move(moved);
    return result;
}
