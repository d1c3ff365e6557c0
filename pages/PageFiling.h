#pragma once

#include "CompanionClaims.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// What the window's controls say about filing pages, read when an operation
// starts.
struct PageFilingChoice {
    QString sourceFolder; // as typed; paths are built from it untrimmed
    QString forumNumber;  // as typed; the marker leaves out blanks around it
    bool renameToDigitalName = false;
    bool moveToFolder = false;
    QString destinationFolder; // as typed
    // Whether the user set the destination in this run, by typing or the
    // folder browser: the box's start text is no choice of theirs.
    bool destinationChosen = true;
    qsizetype bodyCapacity = 64 * 1024 * 1024; // the largest page text the body box takes
    // Whether, for a page whose number the archive holds, the newer save
    // stays in the archive and the older one or a repeat goes to the trash.
    bool newestSaveToTrash = false;
};

// Where the pages of one operation go after any rename.
enum class PageMove {
    None,               // not chosen: nothing is done or logged
    NoFolderChosen,     // blank, or still the start text: nothing may be filed
    IntoTheSource,      // the destination is the source folder: "cannot rename : dir1 = dir2"
    IntoTheDestination, // moved to the destination folder under the digital name
    IntoAMissingFolder, // the destination names no folder: nothing may be filed
};

// What is the same for every page of one operation, worked out once.
struct PageFiling {
    QString sourceFolder;
    // Empty when the forum number holds a character the code page lacks,
    // so that no page can hold it.
    std::optional<QByteArray> forumMarker;
    bool renames = false;
    PageMove move = PageMove::None;
    QString destinationFolder; // as typed
    qsizetype bodyCapacity = 0;
    // For a move: which pages need which folders, read once for the whole
    // operation when a page first takes a folder along.
    std::shared_ptr<CompanionClaims> companionClaims;
    // For a move: whether the destination may take new files, asked once for
    // the operation, so that no page is renamed for a move that cannot happen.
    bool destinationTakesFiles = true;
    // For a move: a page whose number the archive holds keeps the newer save
    // there and sends the other, or a repeat, to the system's trash.
    bool newestSaveToTrash = false;
};

// The destination counts as the source also in another spelling ("S/",
// "S/./") or through a link, where a move would only rename the page in its
// folder; folder texts that differ only in case are different folders.
[[nodiscard]] PageFiling PlanPageFiling(const PageFilingChoice& choice);
