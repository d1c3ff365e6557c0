#pragma once

#include <QString>

#include <functional>
#include <system_error>

// The system's trash, where the file manager would put a file: the Recycle
// Bin on Windows, the freedesktop trash on Linux (the home trash for the
// home's file system, the volume's own ".Trash-UID" elsewhere).

// Where a file or folder went in the trash, or why the trash did not take it.
struct Trashed {
    std::error_code error; // none when it went
    QString pathInTrash;   // where it stands in the trash now
};

// Puts the file or folder at path into the trash, whole, or leaves it.
[[nodiscard]] Trashed moveToTrash(const QString& path);

// Once what stood at pathInTrash has been moved out of the trash again:
// drops the note the trash keeps about it (its ".trashinfo", on Windows its
// "$I" file), so that the trash no longer lists it. False when a note was
// there and could not be removed.
bool forgetTrashEntry(const QString& pathInTrash);

// For tests only: while one lives, every moveToTrash first asks refuse(path);
// an error it returns is taken as the trash's refusal, and nothing moves.
class TrashFaults {
public:
    using Refusal = std::function<std::error_code(const QString& path)>;
    explicit TrashFaults(Refusal refuse);
    TrashFaults(const TrashFaults&) = delete;
    TrashFaults& operator=(const TrashFaults&) = delete;
    ~TrashFaults();

    // What the one living refusal says about a path; no error without one.
    [[nodiscard]] static std::error_code before(const QString& path);

private:
    Refusal m_refuse;
    const TrashFaults* m_outer;
};
