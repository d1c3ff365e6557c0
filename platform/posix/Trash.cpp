#include "Trash.h"

#include "TrashNotes.h"

bool forgetTrashEntry(const QString& pathInTrash)
{
    const QString note = freedesktopNoteOf(pathInTrash);
    return note.isEmpty() || removeTrashNote(note);
}
