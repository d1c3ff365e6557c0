#pragma once

#include "pages/LogSink.h"
#include "pages/PageFiling.h"

#include <QString>
#include <QStringList>

// The hidden working files and folders an interrupted run left in a folder
// (hiddenNameMask: a move's, a companion folder's, an index's draft or old
// index kept aside), sorted by name; when there are any, one log line names
// them all. Then, in a line of its own, the drafts and old indexes that
// earlier versions named ".index.html-draft-*", which are not handed back. The program never
// deletes them itself, since one may hold another program's file claimed at
// that instant.
QStringList LogInterruptedMoves(const QString& folder, const LogSink& AddLog);

// The same from a reading of the folder made for other names too: working
// and earlierDrafts are what findFilesByMasks found there for hiddenNameMask
// and earlierIndexDraftMask.
QStringList LogInterruptedMovesFound(const QString& folder, QStringList working,
                                     QStringList earlierDrafts, const LogSink& AddLog);

// Before a batch, listed pages or none: the source folder's working files,
// and the destination's when pages go there, since a move interrupted while
// copying leaves its working copy beside the pages it was moving.
void LogInterruptedMovesBeforeBatch(const PageFiling& filing, const LogSink& AddLog);
