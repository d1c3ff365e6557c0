#pragma once

#include "pages/LogSink.h"
#include "pages/PageFiling.h"

#include <QString>
#include <QStringList>

// The working files and folders of interrupted moves in a folder, sorted by
// name; when there are any, one log line names them all. Then, in a line of
// its own, the drafts of an index and the old indexes kept aside
// (".index.html-draft-*"), which are not handed back. The program never
// deletes them itself, since one may hold another program's file claimed at
// that instant.
QStringList LogInterruptedMoves(const QString& folder, const LogSink& AddLog);

// The same from a reading of the folder made for other names too: working
// and drafts are what findFilesByMasks found there for moveWorkingFileMask
// and indexDraftMask.
QStringList LogInterruptedMovesFound(const QString& folder, QStringList working, QStringList drafts,
                                     const LogSink& AddLog);

// Before a batch, listed pages or none: the source folder's working files,
// and the destination's when pages go there, since a move interrupted while
// copying leaves its working copy beside the pages it was moving.
void LogInterruptedMovesBeforeBatch(const PageFiling& filing, const LogSink& AddLog);
