#include "FolderTree.h"

#include "FileNames.h"
#include "HiddenName.h"

std::optional<std::vector<TreeEntry>> listTree(const QString& folder)
{
    return HeldTree(folder).list();
}

WorkingFolder makeWorkingFolder(const QString& parent, const QString& name)
{
    QString made;
    const std::error_code error = makeUnderHiddenName(
        name, [&](const QString& hidden) { return makeNewFolder(composePath(parent, hidden)); },
        made);
    return {error ? QString() : composePath(parent, made), error};
}
