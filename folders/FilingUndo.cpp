#include "FilingUndo.h"

#include "pages/CompanionMove.h"
#include "pages/FilingFailure.h"
#include "pages/MoveLeftOvers.h"
#include "pages/NameForLog.h"
#include "platform/FileMove.h"
#include "platform/FileStatus.h"
#include "platform/Trash.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

QString stayLine(const FiledMove& move, const QString& reason)
{
    return QStringLiteral("не возвращено: ") + move.filedPath + QStringLiteral(": ") + reason;
}

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The folder a path was composed in, with the system's separator.
QString folderOf(const QString& path)
{
    return path.chopped(nameOf(path).size() + 1);
}

QString changedLine(const FiledMove& move, const QString& when)
{
    if (move.isFolder)
        return stayLine(move, QStringLiteral("папка ") + NameForLog(nameOf(move.filedPath)) +
                                  QStringLiteral(" изменилась ") + when);
    return stayLine(move, QStringLiteral("страница изменилась ") + when);
}

// Whether a part that goes back earlier leaves the name a later part needs:
// a page that took an older save's place, which comes out of the trash
// after it.
bool vacatedBefore(const FiledPage& page, std::vector<FiledMove>::const_iterator move)
{
    return std::any_of(page.moves.cbegin(), move, [&](const FiledMove& earlier) {
        return earlier.filedPath == move->originalPath;
    });
}

// Why a part of the page cannot go back, or empty while each still holds
// what it was filed with.
std::optional<QString> changeSinceFiling(const FiledPage& page)
{
    for (const FiledMove& move : page.moves) {
        const std::optional<QByteArray> now = fingerprintAt(move, move.filedPath);
        if (!now && !pathExists(move.filedPath))
            return stayLine(move, move.isFolder
                                      ? QStringLiteral("папки ") +
                                            NameForLog(nameOf(move.filedPath)) +
                                            QStringLiteral(" больше нет на этом месте")
                                      : QStringLiteral("страницы больше нет на этом месте"));
        if (now != move.fingerprint)
            return changedLine(move, QStringLiteral("после переноса"));
    }
    // Asked before anything goes, so that a page does not cross to another
    // disk and back for a folder whose name is taken; the moves still
    // replace nothing.
    for (auto move = page.moves.cbegin(); move != page.moves.cend(); ++move)
        if (pathExists(move->originalPath) && !vacatedBefore(page, move))
            return stayLine(*move, QStringLiteral("имя ") + NameForLog(nameOf(move->originalPath)) +
                                       QStringLiteral(" уже занято"));
    return std::nullopt;
}

// A move back writes into the source folder, or for an older save out of
// the trash into the archive. A folder moved entry by entry has its own
// reason, which names the file that did not go.
QString moveBackFailure(const QString& sourceFolder, const FiledMove& move, std::error_code error,
                        const QString& treeReason)
{
    const QString name = nameOf(move.originalPath);
    if (error == std::errc::file_exists)
        return QStringLiteral("имя ") + NameForLog(name) + QStringLiteral(" уже занято");
    const QString folder = folderOf(move.originalPath);
    if ((error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) &&
        !QFileInfo(folder).isDir())
        return QStringLiteral("каталога ") + folder + QStringLiteral(" больше нет");
    if (const std::optional<QString> closed = closedFolderRefusal(
            error, folder, folder == sourceFolder ? WrittenFolder::Source : WrittenFolder::Archive))
        return *closed;
    if (!treeReason.isEmpty())
        return treeReason;
    return FilingFailureReason(FilingStep::MoveBack, name, error);
}

// Moves a page by the file move, a folder by the rename or, onto another
// file system, entry by entry; what a folder's move leaves standing where is
// logged, and why an entry by entry move failed goes to treeReason.
std::error_code relocate(const FiledMove& move, const QString& from, const QString& to,
                         FilingStep step, const LogSink& AddLog, QString* treeReason = nullptr)
{
    // Out of the trash and back within one file system, under any name.
    if (move.inTrash)
        return moveFile(from, to);
    if (!move.isFolder) {
        QStringList leftOvers;
        const std::error_code moved = moveFileNoting(from, to, leftOvers);
        for (const QString& line : leftOvers)
            AddLog(line);
        return moved;
    }
    const TreeMove went = moveFolderUnderItsName(folderOf(from), folderOf(to), nameOf(from), step);
    for (const QString& note : went.notes)
        AddLog(note);
    if (treeReason)
        *treeReason = went.reason;
    return went.error;
}

// Moves what went back to where it was filed again, the last first, so that
// the page and its folders stay together in one place.
void refile(const std::vector<const FiledMove*>& back, const LogSink& AddLog)
{
    for (auto done = back.crbegin(); done != back.crend(); ++done) {
        if (const std::error_code error = relocate(**done, (*done)->originalPath,
                                                   (*done)->filedPath, FilingStep::Move, AddLog))
            AddLog(QStringLiteral("остался на старом месте: ") + (*done)->originalPath +
                   QStringLiteral(": ") +
                   FilingFailureReason(FilingStep::Move, nameOf((*done)->filedPath), error));
    }
}

// Moves the page back, then its folders, or none of them: the reverse of
// the filing, which moved the folders first.
bool putPageBack(const QString& sourceFolder, const FiledPage& page, const LogSink& AddLog)
{
    std::vector<const FiledMove*> back;
    for (const FiledMove& move : page.moves) {
        QString treeReason;
        if (const std::error_code error = relocate(move, move.filedPath, move.originalPath,
                                                   FilingStep::MoveBack, AddLog, &treeReason)) {
            AddLog(stayLine(move, moveBackFailure(sourceFolder, move, error, treeReason)));
            refile(back, AddLog);
            return false;
        }
        back.push_back(&move);
    }
    // Another program may have written into a part between its check and its
    // move: what arrived must still be what was filed.
    for (const FiledMove* const move : back) {
        if (fingerprintAt(*move, move->originalPath) != move->fingerprint) {
            AddLog(changedLine(*move, QStringLiteral("во время возврата")));
            refile(back, AddLog);
            return false;
        }
    }
    for (const FiledMove* const move : back) {
        AddLog(QStringLiteral("возвращено: ") + move->filedPath + QStringLiteral(" -> ") +
               move->originalPath);
        if (move->inTrash && !forgetTrashEntry(move->filedPath))
            AddLog(QStringLiteral("корзина всё ещё числит ") + move->filedPath);
    }
    return true;
}

} // namespace

FilingUndo PutFilingBack(const FilingRecord& record, const LogSink& AddLog, const UndoPace& pace)
{
    FilingUndo undo;
    const auto total = qsizetype(record.pages.size());
    for (qsizetype done = 0; done < total; ++done) {
        const FiledPage& page = record.pages[std::size_t(total - 1 - done)];
        if (const std::optional<QString> change = changeSinceFiling(page)) {
            AddLog(*change);
            ++undo.stayed;
        } else if (putPageBack(record.sourceFolder, page, AddLog)) {
            ++undo.returned;
        } else {
            ++undo.stayed;
        }
        if (!pace(done + 1, total) && done + 1 < total) {
            undo.left.sourceFolder = record.sourceFolder;
            undo.left.pages.assign(record.pages.begin(), record.pages.begin() + (total - 1 - done));
            break;
        }
    }
    return undo;
}
