#include "FolderTree.h"

#include "FileNames.h"

#include <QRandomGenerator>

std::optional<std::vector<TreeEntry>> listTree(const QString& folder)
{
    return HeldTree(folder).list();
}

namespace {

// ".moving-<name>-<suffix>", the name cut as a file's working name is, so
// that the whole is one name the system takes; the cut splits no character.
QString workingFolderName(const QString& name, const QString& suffix)
{
    const QString prefix = QStringLiteral(".moving-");
    QString kept = name;
    while (!kept.isEmpty() &&
           fileNameLength(prefix + kept + QLatin1Char('-') + suffix) > longestFileName) {
        kept.chop(1);
        if (!kept.isEmpty() && kept.back().isHighSurrogate())
            kept.chop(1);
    }
    return prefix + kept + QLatin1Char('-') + suffix;
}

} // namespace

WorkingFolder makeWorkingFolder(const QString& parent, const QString& name)
{
    // Small letters only: on Windows two names that differ in case are one.
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(36)]);
        const QString path = composePath(parent, workingFolderName(name, suffix));
        const std::error_code error = makeNewFolder(path);
        if (error != std::errc::file_exists)
            return {error ? QString() : path, error};
    }
    return {QString(), std::make_error_code(std::errc::file_exists)};
}
