#pragma once

#include "FilingFailure.h"
#include "platform/FolderTree.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <system_error>
#include <vector>

// An entry's path below a folder, its names joined by the system's separator.
[[nodiscard]] QString treeEntryPath(const QString& folder, const QString& path);

// The first special file (a fifo, a socket, a device) in a listed tree, by
// its path below the folder: such a file keeps the folder from moving.
[[nodiscard]] std::optional<QString> specialFileIn(const std::vector<TreeEntry>& entries);

// A file that goes in the tree's last group of moves, so that its copy
// shares the tree's syncs: the page of a saved pair.
struct FileAlong {
    QString from;
    QString to;
};

// What came of moving a folder entry by entry.
struct TreeMove {
    std::error_code error; // none when the folder went
    QString reason;        // why it did not, for "moving FAILED: "
    QStringList notes;     // what stands where, one log line each
    // The file along's outcome where it moved or failed to: none where it
    // was never tried or came back; its own error when it could not go (the
    // folder then stayed too); none-as-error (it moved) when it went with
    // the folder, or went and could not come back (a note says so).
    std::optional<std::error_code> along;
};

// Moves the folder name from fromFolder into toFolder where it cannot be
// renamed as a whole, onto another file system: a hidden working folder
// ".moving-<name>-XXXXXX" is made in toFolder, every file goes into it by the
// one file move (copied, made durable, checked by its fingerprint and only
// then taken from the source), links are copied as links, nested folders are
// made, and every folder is given what a file's copy keeps (owner where it
// can be kept, mode, ACLs, extended attributes, times), and the working
// folder is put in place by a rename that replaces nothing. Only then is the
// source removed, and only what provably still is what was copied: each file
// by its move, each link while it points where its copy does, each folder
// when empty; whatever appeared meanwhile stays, and a note says so. The
// source's tree is held from its listing on (see HeldTree): a link put in
// place of one of its folders refuses the move, or leaves that folder at the
// source, named in a note. A failure
// before the working folder is in place moves back what was moved; what
// cannot go back is told in the notes, each file whole in one place. The
// file along moves with the last group; when the folder fails after it
// went, it is moved back. step says which way it goes, into the archive
// (FilingStep::Move) or back into the source folder (FilingStep::MoveBack),
// for the words of the reason and the notes.
// A file another program holds open (see HeldTree::isOpenElsewhere) refuses
// the move before anything goes: its name would stay at the source after
// its deletion, and with it its folder.
// The first file below folder that another program holds open (see
// HeldTree::isOpenElsewhere), by its path below it; none where there is none
// or the tree cannot be read.
[[nodiscard]] std::optional<QString> fileHeldOpenIn(const QString& folder);
// Why such a file refuses its folder's move, for the log.
[[nodiscard]] QString heldFileReason(const QString& folder, const QString& file);

[[nodiscard]] TreeMove moveTree(const QString& fromFolder, const QString& toFolder,
                                const QString& name, FilingStep step,
                                const std::optional<FileAlong>& along = std::nullopt);
