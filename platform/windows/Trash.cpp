#include "Trash.h"

#include <QFile>
#include <QFileInfo>

// The Recycle Bin keeps each file as "$R…" and a note of where it stood as
// "$I…" beside it, with the same ending.
bool forgetTrashEntry(const QString& pathInTrash)
{
    const QFileInfo inTrash(pathInTrash);
    const QString name = inTrash.fileName();
    if (!name.startsWith(QLatin1String("$R"), Qt::CaseInsensitive))
        return true;
    const QString note = inTrash.absolutePath() + QStringLiteral("/$I") + name.mid(2);
    const QFileInfo noteInfo(note);
    if (!noteInfo.exists())
        return true;
    if (!noteInfo.isFile())
        return false;
    return QFile::remove(note);
}
