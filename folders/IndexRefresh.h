#pragma once

#include "FolderIndex.h"
#include "pages/FilingRecord.h"
#include "pages/LogSink.h"

#include <vector>

// The indexes a run wrote stay true: when a later filing or undo changes a
// folder whose index the run wrote, that index is written again, of the
// same kind, by the index's own rules.

// Remembers an index written now, in place of one written of the same
// folder before.
void rememberIndex(std::vector<FolderIndexInput>& written, const FolderIndexInput& input);

// The remembered indexes of the folders a filing (or its undo) changed: the
// folder its pages were listed from and every folder a page or a folder of
// pictures went to.
[[nodiscard]] std::vector<FolderIndexInput>
indexesToRefresh(const std::vector<FolderIndexInput>& written, const FilingRecord& changed);

// Writes the index again, its own line logged; one that cannot be written,
// or whose name another program's file now holds, is named in the log as out
// of date, with why (heldIndexText where another program has it open for
// writing). Raises nothing.
void refreshIndex(const FolderIndexInput& input, const LogSink& AddLog);
