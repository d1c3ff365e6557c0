#include "PageFileScan.h"

#include "platform/FileSearch.h"
#include "platform/PlatformError.h"

#include <utility>

QStringList ScanPageFilesSilently(const QString& folderText)
{
    return findFiles(folderText, pageFileMask).value_or(QStringList());
}

QStringList ScanPageFilesOrRaise(const QString& folderText)
{
    std::optional<QStringList> names = findFiles(folderText, pageFileMask);
    if (!names)
        throw PlatformError::cannotOpenFile(folderText);
    return std::move(*names);
}
