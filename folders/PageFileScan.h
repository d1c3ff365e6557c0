#pragma once

#include <QString>
#include <QStringList>

// The saved page files of a folder text: names that end in ".htm" or in
// ".htm" and one more character, without regard to case, in the order the
// folder delivers them. Regular files and folders are listed, hidden ones
// too; links and special files are not. A folder that does not exist or
// cannot be read lists nothing.
QStringList ScanPageFiles(const QString& folderText);
