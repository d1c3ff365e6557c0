#include "Trash.h"

#include "TrashNotes.h"

#include <QFileInfo>

namespace {

// The Recycle Bin keeps each file as "$R…" and a note of where it stood as
// "$I…" beside it, with the same ending; empty for a path of another name.
QString recycleBinNoteOf(const QString& pathInTrash)
{
    const QFileInfo inTrash(pathInTrash);
    const QString name = inTrash.fileName();
    if (!name.startsWith(QLatin1String("$R"), Qt::CaseInsensitive))
        return {};
    return inTrash.absolutePath() + QStringLiteral("/$I") + name.mid(2);
}

} // namespace

// Windows' own Recycle Bin, or, under Wine, the host's freedesktop trash,
// which Wine's Recycle Bin is.
bool forgetTrashEntry(const QString& pathInTrash)
{
    QString note = freedesktopNoteOf(pathInTrash);
    if (note.isEmpty())
        note = recycleBinNoteOf(pathInTrash);
    return note.isEmpty() || removeTrashNote(note);
}
