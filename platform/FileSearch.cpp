#include "FileSearch.h"

#include <utility>

// One mask is the case of several, on both systems.
std::optional<QStringList> findFiles(const QString& folder, QStringView mask)
{
    std::optional<std::vector<QStringList>> found =
        findFilesByMasks(folder, QStringList{mask.toString()});
    if (!found)
        return std::nullopt;
    return std::move(found->front());
}
