#pragma once

#include "CompanionClaims.h"
#include "CompanionTree.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What came of moving a page with its companion folders.
struct CompanionMove {
    QStringList foldersMoved;       // by their names, once the page went too
    std::optional<QString> failure; // why the page and its folders stayed
    // What an undo could not put back, and where it stands, one log line each.
    QStringList leftovers;
};

// Moves the page; the reason, for "moving FAILED: ", when it did not go.
using PageMover = std::function<std::optional<QString>()>;

// The page of a pair: moved by itself where its folders were renamed, or
// with the last folder's files where that folder goes file by file, so
// that its copy shares their syncs; reasonOf() then tells why it did not go.
struct PairedPage {
    QString from;
    QString to;
    PageMover move;
    std::function<QString(const std::error_code&)> reasonOf;
};

// Moves the folder name from fromFolder into toFolder under its own name: by
// a rename that replaces nothing, or entry by entry (see moveTree) onto
// another file system. The reason is left empty for a rename that failed.
// step says whether it goes into the archive or back into the source folder.
[[nodiscard]] TreeMove moveFolderUnderItsName(const QString& fromFolder, const QString& toFolder,
                                              const QString& name, FilingStep step,
                                              const std::optional<FileAlong>& along = std::nullopt);

// Why the folder may not go into the destination: something stands at its
// name there, a folder with the same files or other ones, or not a folder.
[[nodiscard]] QString alreadyInTheArchive(const QString& sourceFolder,
                                          const QString& destinationFolder, const QString& folder);

// Why the page may not take its folders: another page of the source needs one
// of them too. Asked before the page is renamed, since the claims know the
// pages by the names they had when the folder was first read.
[[nodiscard]] std::optional<QString> sharedCompanionRefusal(CompanionClaims& claims,
                                                            const QStringList& folders,
                                                            const QString& pageName);

// Moves the folders from the source folder into the destination under their
// own names, then the page, all or none: a folder is refused when anything
// stands at its name in the destination (it is never replaced or merged);
// each folder moves by the one file move, which takes a folder only within
// one file system, and otherwise file by file, the page then with the last
// folder's files. When a later step fails, the folders already moved (and
// the page) are put back; what cannot be put back is told in leftovers,
// with the page and the folder each in one piece in one place. Folders move
// first, so that the commonest refusals happen before anything moved.
[[nodiscard]] CompanionMove moveWithCompanions(const QString& sourceFolder,
                                               const QString& destinationFolder,
                                               const QStringList& folders, const PairedPage& page);
