#pragma once

#include "LogSink.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the analysis of one listed page file reads from the window.
struct PageAnalysisInput {
    QString sourceFolder; // as typed; paths are built from it untrimmed
    QString itemName;     // the selected list item: a bare file name
    QString forumNumber;  // as typed; a blank in it is part of the marker
    bool renameToDigitalName = false;
    bool moveToFolder = false;
    QString destinationFolder;                 // as typed
    qsizetype bodyCapacity = 64 * 1024 * 1024; // the largest page text the body box takes
};

// What the window shows afterwards.
struct PageAnalysis {
    QByteArray pageText;                    // for the body box
    std::optional<QString> renamedItemText; // the item's new text after a rename
    bool moved = false;                     // the file went to the destination folder
    bool filingFailed = false;              // a rename or move that was asked for did not happen
};

// Logs the file's path, finds its digital name, checks the forum marker and
// then, as chosen, renames the file to its digital name and moves it to the
// destination folder, logging each outcome. Raises "Cannot open file" or
// "Text exceeds memo capacity" when the page cannot be loaded; the separator
// and path lines are logged by then.
PageAnalysis AnalysePage(const PageAnalysisInput& input, const LogSink& AddLog);
