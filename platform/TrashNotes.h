#pragma once

#include <QString>

// The notes a trash keeps beside what it holds, saying where each stood.
// The freedesktop trash keeps each entry under files/ and its note under
// info/, named after the entry's name in files/ with ".trashinfo": Linux's
// own trash, and the Recycle Bin that Wine provides, which is the host's.

// The freedesktop note of what stood at pathInTrash; empty where that path
// is not under a trash's files/.
[[nodiscard]] QString freedesktopNoteOf(const QString& pathInTrash);

// Removes a note, which must be a plain file: true once it is gone or where
// there was none, false where something else stands at its name or it stays.
bool removeTrashNote(const QString& note);
