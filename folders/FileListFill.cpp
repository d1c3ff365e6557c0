#include "FileListFill.h"

#include "PageFileScan.h"
#include "pages/Trim.h"

FileListFill FillFileList(const QString& forumNumber, const QString& sourceFolder,
                          const LogSink& AddLog)
{
    if (Trim(forumNumber).isEmpty())
        return {QStringLiteral("Для начала работы введите номер форума"), {}};
    if (Trim(sourceFolder).isEmpty())
        return {QStringLiteral("Для начала работы укажите каталог с файлами"), {}};
    FileListFill fill{{}, ScanPageFiles(sourceFolder)};
    AddLog(sourceFolder + QStringLiteral("/*.htm? - нашли ") + QString::number(fill.names.size()));
    return fill;
}
