#include "SavesCompared.h"

#include "CharsetPrescan.h"
#include "CompanionFolder.h"
#include "FileComparison.h"
#include "FilingRecord.h"
#include "platform/FileNames.h"
#include "platform/FolderNames.h"
#include "platform/PageTextStream.h"
#include "platform/PlatformError.h"

#include <QFileInfo>

#include <optional>

namespace {

std::optional<QStringList> archivedCompanions(const TwoSaves& saves)
{
    QByteArray text;
    try {
        text = readPageText(saves.archivePage, saves.pageCapacity);
    } catch (const PlatformError&) {
        return std::nullopt;
    }
    return companionFolders(QFileInfo(saves.archivePage).fileName(), text, prescanCharset(text),
                            findFolders(saves.archiveFolder));
}

// Each of the source's folders stands in the archive with the same tree.
bool sameFolders(const TwoSaves& saves)
{
    for (const QString& folder : saves.sourceCompanions) {
        const std::optional<QByteArray> here =
            treeFingerprintOf(composePath(saves.sourceFolder, folder));
        if (!here || here != treeFingerprintOf(composePath(saves.archiveFolder, folder)))
            return false;
    }
    return true;
}

QDateTime modifiedAt(const QString& path)
{
    return QFileInfo(path).lastModified().toUTC();
}

} // namespace

SavesCompared compareSaves(const TwoSaves& saves)
{
    SavesCompared compared;
    std::optional<QStringList> archived = archivedCompanions(saves);
    if (!archived)
        return compared;
    compared.archiveFolders = std::move(*archived);
    if (holdTheSameBytes(saves.sourcePage, saves.archivePage) == true && sameFolders(saves)) {
        compared.verdict = SavesVerdict::SameSave;
        return compared;
    }
    compared.sourceTime = modifiedAt(saves.sourcePage);
    compared.archiveTime = modifiedAt(saves.archivePage);
    if (!compared.sourceTime.isValid() || !compared.archiveTime.isValid() ||
        compared.sourceTime == compared.archiveTime)
        return compared;
    compared.verdict = compared.sourceTime > compared.archiveTime ? SavesVerdict::ArchiveOlder
                                                                  : SavesVerdict::SourceOlder;
    return compared;
}
