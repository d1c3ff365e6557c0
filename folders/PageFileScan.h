#pragma once

#include <QString>
#include <QStringList>

// What names a saved page file: ".htm" and at most one more character at the
// end, without regard to case.
inline const QString pageFileMask = QStringLiteral("*.htm?");

// The saved page files of a folder text, by name without regard to case, as
// NTFS delivers them. Regular files and folders are listed, hidden ones too;
// links and special files are not. A folder that does not exist or cannot be
// read lists nothing, and so does one that fails part-way: a part of a folder
// is never passed off as the whole.
[[nodiscard]] QStringList ScanPageFilesSilently(const QString& folderText);

// The same, except that a folder that fails part-way raises "Cannot open
// file" with the folder text, for callers that must not take its silence for
// an empty folder.
[[nodiscard]] QStringList ScanPageFilesOrRaise(const QString& folderText);
