#include "SaveInTrash.h"

#include "FilingFailure.h"
#include "NameForLog.h"
#include "platform/FileMove.h"
#include "platform/Trash.h"
#include "platform/WriterCheck.h"

#include <QFileInfo>

namespace {

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).path();
}

// The parts with their fingerprints, or empty when one cannot be read.
std::optional<std::vector<FiledMove>> provenParts(const SaveToTrash& save)
{
    std::vector<FiledMove> parts;
    std::optional<QByteArray> page =
        save.pageFingerprint ? save.pageFingerprint : fingerprintOf(save.page);
    if (!page)
        return std::nullopt;
    parts.push_back({save.page, {}, std::move(*page)});
    for (const QString& folder : save.folders) {
        std::optional<QByteArray> tree = treeFingerprintOf(folder);
        if (!tree)
            return std::nullopt;
        parts.push_back({folder, {}, std::move(*tree), true});
    }
    return parts;
}

// Whether what the trash took is no longer what was proven: written into,
// or another file put at the name, before or as it went; for the page, also
// written since its save was weighed. Where the trash said not where it put
// it, nothing can be looked at.
bool changedOnItsWay(const FiledMove& part, const SaveToTrash& save,
                     std::optional<FileWriterWatch>& writers)
{
    if (part.filedPath.isEmpty())
        return false;
    if (writers && writers->writerCame())
        return true;
    if (fingerprintAt(part, part.filedPath) != part.fingerprint)
        return true;
    return part.originalPath == save.page && save.weighedTime.isValid() &&
           QFileInfo(part.filedPath).lastModified().toUTC() != save.weighedTime;
}

} // namespace

TrashedSave putInTrash(const SaveToTrash& save)
{
    TrashedSave trashed;
    std::optional<std::vector<FiledMove>> parts = provenParts(save);
    if (!parts) {
        trashed.failure = QStringLiteral("не удалось прочитать ") + NameForLog(nameOf(save.page)) +
                          QStringLiteral(" или его папку, в корзину не отправлено");
        return trashed;
    }
    std::vector<FiledMove> went;
    for (FiledMove& part : *parts) {
        // A folder's files are its tree's fingerprint's to prove.
        std::optional<FileWriterWatch> writers;
        if (!part.isFolder) {
            writers.emplace(folderOf(part.originalPath), nameOf(part.originalPath));
            if (writers->writerWasIn()) {
                trashed.failure = QStringLiteral("страницу ") +
                                  NameForLog(nameOf(part.originalPath)) +
                                  QStringLiteral(" ещё пишет другая программа");
                trashed.notes = takeOutOfTrash(went);
                return trashed;
            }
        }
        const Trashed result = moveToTrash(part.originalPath);
        if (result.error) {
            trashed.failure =
                QStringLiteral("корзина не принимает ") + NameForLog(nameOf(part.originalPath));
            trashed.notes = takeOutOfTrash(went);
            return trashed;
        }
        part.filedPath = result.pathInTrash;
        part.inTrash = true;
        const bool changed = changedOnItsWay(part, save, writers);
        went.push_back(std::move(part));
        if (changed) {
            trashed.failure = NameForLog(nameOf(went.back().originalPath)) +
                              QStringLiteral(" изменился по пути в корзину, оставлен на месте");
            trashed.notes = takeOutOfTrash(went);
            return trashed;
        }
    }
    trashed.moves = std::move(went);
    return trashed;
}

QStringList takeOutOfTrash(const std::vector<FiledMove>& moves)
{
    QStringList notes;
    for (auto part = moves.crbegin(); part != moves.crend(); ++part) {
        // Windows may move a file into the Recycle Bin without saying where
        // it stands there: only the user can take it out.
        if (part->filedPath.isEmpty()) {
            notes << QStringLiteral("осталось в корзине: ") +
                         NameForLog(nameOf(part->originalPath)) +
                         QStringLiteral(" (система не сказала где), верните его оттуда сами");
        } else if (const std::error_code error = moveFile(part->filedPath, part->originalPath)) {
            notes << QStringLiteral("осталось в корзине: ") + part->filedPath +
                         QStringLiteral(": ") +
                         FilingFailureReason(FilingStep::MoveBack, nameOf(part->originalPath),
                                             error);
        } else if (!forgetTrashEntry(part->filedPath)) {
            notes << QStringLiteral("корзина всё ещё числит ") + part->filedPath;
        }
    }
    return notes;
}
