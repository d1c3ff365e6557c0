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
};

// Checks that a forum number and a source folder are given, then lists the
// folder's page files and logs how many were found.
[[nodiscard]] FileListFill FillFileList(const QString& forumNumber, const QString& sourceFolder,
                                        const LogSink& AddLog);
