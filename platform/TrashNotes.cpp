#include "TrashNotes.h"

#include <QFile>
#include <QFileInfo>

QString freedesktopNoteOf(const QString& pathInTrash)
{
    const QFileInfo inTrash(pathInTrash);
    const QString files = inTrash.absolutePath();
    if (QFileInfo(files).fileName() != QLatin1String("files"))
        return {};
    return QFileInfo(files).absolutePath() + QStringLiteral("/info/") + inTrash.fileName() +
           QStringLiteral(".trashinfo");
}

bool removeTrashNote(const QString& note)
{
    const QFileInfo noteInfo(note);
    if (!noteInfo.exists() && !noteInfo.isSymLink())
        return true;
    // A folder or a link at the note's name is not the trash's note.
    if (!noteInfo.isFile() || noteInfo.isSymLink())
        return false;
    return QFile::remove(note);
}
