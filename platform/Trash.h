#pragma once

#include <QString>

#include <system_error>

// The system's trash, where the file manager would put a file: the Recycle
// Bin on Windows, the freedesktop trash on Linux (the home trash for the
// home's file system, the volume's own ".Trash-UID" elsewhere).

// Where a file or folder went in the trash, or why the trash did not take it.
struct Trashed {
    std::error_code error; // none when it went
    QString pathInTrash;   // where it stands in the trash now
};

// Puts the file or folder at path into the trash, whole, or leaves it. It is
// a step of the engine's (MoveStep::MoveToTrash), so that the one fault seam
// of the moves can make the trash refuse.
[[nodiscard]] Trashed moveToTrash(const QString& path);

// Once what stood at pathInTrash has been moved out of the trash again:
// drops the note the trash keeps about it (its ".trashinfo", on Windows its
// "$I" file), so that the trash no longer lists it. False when a note was
// there and could not be removed.
bool forgetTrashEntry(const QString& pathInTrash);
