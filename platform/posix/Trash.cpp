#include "Trash.h"

#include <QFileInfo>

// The freedesktop trash keeps each file under files/ and a note of where it
// stood under info/, named after the file's name in files/.
bool forgetTrashEntry(const QString& pathInTrash)
{
    const QFileInfo inTrash(pathInTrash);
    const QString files = inTrash.absolutePath();
    if (QFileInfo(files).fileName() != QLatin1String("files"))
        return true;
    const QString note = QFileInfo(files).absolutePath() + QStringLiteral("/info/") +
                         inTrash.fileName() + QStringLiteral(".trashinfo");
    const QFileInfo noteInfo(note);
    if (!noteInfo.exists() && !noteInfo.isSymLink())
        return true;
    if (!noteInfo.isFile() || noteInfo.isSymLink())
        return false;
    return QFile::remove(note);
}
