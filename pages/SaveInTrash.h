#pragma once

#include "FilingRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A save that the archive does not keep goes to the system's trash with its
// companion folders, all or none, so that the undo can take it out again.

struct SaveToTrash {
    QString page;                              // its path
    std::optional<QByteArray> pageFingerprint; // as it was read, where it was
    QStringList folders;                       // its companion folders' paths
    // When the page was last written, as the saves were weighed: a page
    // written since is no longer the save weighed.
    QDateTime weighedTime;
};

struct TrashedSave {
    // The page first, then its folders, each from where it stood into the
    // trash; filled only when all of them went.
    std::vector<FiledMove> moves;
    std::optional<QString> failure; // why nothing went, for the log
    QStringList notes;              // what could not come back after a part went
};

// Fingerprints every part first, so that nothing unproven goes where only
// the undo brings it back; then puts each into the trash, and where one
// cannot go, takes back those that went. A page another program has open
// for writing stays; one written or replaced on its way, or since it was
// weighed, comes back out of the trash, and all stay.
[[nodiscard]] TrashedSave putInTrash(const SaveToTrash& save);

// Takes what went into the trash back to where it stood, the last first,
// and drops the trash's note of each; one line for each part that could not
// come back, saying where it stands.
[[nodiscard]] QStringList takeOutOfTrash(const std::vector<FiledMove>& moves);
