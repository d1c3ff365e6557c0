#include "ListedPageFiles.h"

#include "FolderIndex.h"
#include "PageFileScan.h"

#include <algorithm>

ListedPageFiles ListPageFiles(const QString& folderText)
{
    ListedPageFiles listed{ScanPageFilesSilently(folderText), false};
    const auto own =
        std::find_if(listed.names.cbegin(), listed.names.cend(),
                     [&](const QString& name) { return IsOwnIndex(folderText, name); });
    if (own != listed.names.cend()) {
        listed.names.erase(own);
        listed.ownIndexLeftOut = true;
    }
    return listed;
}
