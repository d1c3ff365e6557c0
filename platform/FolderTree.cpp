#include "FolderTree.h"

#include "FileNames.h"

#include <QRandomGenerator>

std::optional<std::vector<TreeEntry>> listTree(const QString& folder)
{
    return HeldTree(folder).list();
}

WorkingFolder makeWorkingFolder(const QString& parent, const QString& name)
{
    // Small letters only: on Windows two names that differ in case are one.
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(36)]);
        const QString path =
            composePath(parent, QStringLiteral(".moving-") + name + QLatin1Char('-') + suffix);
        const std::error_code error = makeNewFolder(path);
        if (error != std::errc::file_exists)
            return {error ? QString() : path, error};
    }
    return {QString(), std::make_error_code(std::errc::file_exists)};
}
