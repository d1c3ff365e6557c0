#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Two saves of one page: the one in the source and the one the archive holds
// under the page's number. Which of them the archive keeps is decided by the
// bytes and by the last modification times alone.

enum class SavesVerdict {
    Undecided,    // equal times, or a time or a text that cannot be read: both stay
    ArchiveOlder, // the archive's save goes to the trash, the source's takes its place
    SourceOlder,  // the source's save goes to the trash
    SameSave,     // the archive holds the same bytes, and the same folders: a repeat
};

struct SavesCompared {
    SavesVerdict verdict = SavesVerdict::Undecided;
    QDateTime sourceTime;
    QDateTime archiveTime;
    QStringList archiveFolders; // the archive's save's companion folders, by name
};

// What the comparison is told.
struct TwoSaves {
    QString sourceFolder;
    QString sourcePage;           // its path
    QStringList sourceCompanions; // its companion folders, by name, in the source folder
    QString archiveFolder;
    QString archivePage;        // its path, a regular file
    qsizetype pageCapacity = 0; // the largest page text read
};

// The archive's entry is weighed only where it reads as a page, a link not
// followed. A repeat needs the same page bytes, and each of the source's companion
// folders in the archive with the same tree; otherwise the later
// modification time wins, and equal or unreadable ones decide nothing.
[[nodiscard]] SavesCompared compareSaves(const TwoSaves& saves);
