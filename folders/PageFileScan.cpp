#include "PageFileScan.h"

#include "platform/FileNames.h"
#include "platform/FileSearch.h"

QStringList ScanPageFiles(const QString& folderText)
{
    return findFiles(composePath(folderText, QStringLiteral("*.htm?")));
}
