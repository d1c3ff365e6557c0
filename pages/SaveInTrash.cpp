#include "SaveInTrash.h"

#include "FilingFailure.h"
#include "NameForLog.h"
#include "platform/FileMove.h"
#include "platform/Trash.h"

#include <QFileInfo>

namespace {

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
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
        const Trashed result = moveToTrash(part.originalPath);
        if (result.error) {
            trashed.failure =
                QStringLiteral("корзина не принимает ") + NameForLog(nameOf(part.originalPath));
            trashed.notes = takeOutOfTrash(went);
            return trashed;
        }
        part.filedPath = result.pathInTrash;
        part.inTrash = true;
        went.push_back(std::move(part));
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
