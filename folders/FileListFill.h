#pragma once

#include "pages/LogSink.h"

#include <QString>
#include <QStringList>

#include <optional>

// The outcome of filling the file list: either a refusal to show the user,
// with the list left as it was, or the new list.
struct FileListFill {
    std::optional<QString> refusal;
    QStringList names;
    // Hidden files a move left in the folder when it was interrupted, by name.
    QStringList interruptedMoves;
};

// Checks that a forum number and a source folder are given, then lists the
// folder's page files (see ListPageFiles) and logs how many were found,
// saying so where the program's own index was left out, and then, if there are
// any, the working files of interrupted moves and the index's drafts (see
// LogInterruptedMoves): in the source folder, and then in the archive
// folder where one is given that is not the source, pages listed or none.
// The program never deletes them itself, since one may hold another
// program's file.
[[nodiscard]] FileListFill FillFileList(const QString& forumNumber, const QString& sourceFolder,
                                        const LogSink& AddLog,
                                        const QString& archiveFolder = QString());
