#include "ListedPageFiles.h"

#include "FolderIndex.h"
#include "PageFileScan.h"

#include <algorithm>
#include <utility>

ListedPageFiles ListPageFiles(const QString& folderText)
{
    return ListedPageFilesAmong(folderText, ScanPageFilesSilently(folderText));
}

ListedPageFiles ListedPageFilesAmong(const QString& folderText, QStringList names)
{
    ListedPageFiles listed{std::move(names), false};
    const auto own =
        std::find_if(listed.names.cbegin(), listed.names.cend(),
                     [&](const QString& name) { return IsOwnIndex(folderText, name); });
    if (own != listed.names.cend()) {
        listed.names.erase(own);
        listed.ownIndexLeftOut = true;
    }
    return listed;
}
