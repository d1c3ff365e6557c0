#include "MissingFolder.h"

#include "pages/Trim.h"

QString MissingFolderRefusal(const QString& folderText)
{
    if (!Trim(folderText).isEmpty())
        return {};
    return QStringLiteral("Для начала работы укажите каталог с файлами");
}
