#pragma once

#include <QString>
#include <QStringList>

// The page files of a folder as the file list shows them.
struct ListedPageFiles {
    QStringList names;
    bool ownIndexLeftOut = false; // the program's own "index.html" is no page
};

// The folder's page files as ScanPageFilesSilently finds them, but for the
// index this program wrote there (see IsOwnIndex); another program's
// "index.html" is a page like any other.
[[nodiscard]] ListedPageFiles ListPageFiles(const QString& folderText);

// The same from the names a reading of the folder found for pageFileMask.
[[nodiscard]] ListedPageFiles ListedPageFilesAmong(const QString& folderText, QStringList names);
