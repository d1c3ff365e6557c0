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

// Why the part cannot go back, or empty while it still holds what it was
// filed with, read now.
std::optional<QString> changeOf(const FiledMove& move, const QString& when)
{
    const std::optional<QByteArray> now = fingerprintAt(move, move.filedPath);
    if (!now && !pathExists(move.filedPath))
        return stayLine(move, move.isFolder
                                  ? QStringLiteral("папки ") + NameForLog(nameOf(move.filedPath)) +
                                        QStringLiteral(" больше нет на этом месте")
                                  : QStringLiteral("страницы больше нет на этом месте"));
    if (now != move.fingerprint)
        return changedLine(move, when);
    return std::nullopt;
}

// Why a part of the page cannot go back, or empty while each still holds
// what it was filed with and every old name is free.
std::optional<QString> changeSinceFiling(const FiledPage& page)
{
    for (const FiledMove& move : page.moves)
        if (std::optional<QString> change = changeOf(move, QStringLiteral("после переноса")))
            return change;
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

// Whether what stands at path is the part as it was filed: its fingerprint,
// read now through the name without following a link, is the one recorded.
bool holdsWhatWasFiled(const FiledMove& move, const QString& path)
{
    return fingerprintAt(move, path) == move.fingerprint;
}

// What stands at the part's old name instead of it, which is not the
// program's to move.
QString strangerLine(const FiledMove& move)
{
    const QString& path = move.originalPath;
    if (!pathExists(path))
        return QStringLiteral("на месте ") + path + QStringLiteral(" больше ничего нет");
    return QStringLiteral("на месте ") + path +
           (move.isFolder ? QStringLiteral(" теперь другая папка, оставлена")
                          : QStringLiteral(" теперь другой файл, оставлен"));
}

using MovedBack = std::vector<const FiledMove*>;

// The parts still at their old names stay there with the one that is no
// longer what was filed; each is told.
void keepWith(MovedBack::const_reverse_iterator from, MovedBack::const_reverse_iterator end,
              const FiledMove& stranger, const LogSink& AddLog)
{
    for (auto move = from; move != end; ++move)
        AddLog(*move == &stranger
                   ? strangerLine(stranger)
                   : QStringLiteral("остался на старом месте: ") + (*move)->originalPath +
                         QStringLiteral(": вместе с ") + NameForLog(nameOf(stranger.originalPath)));
}

// Moves a part to where it was filed again, proved just before: false, with
// what went moved back to the old name, where it is another program's file
// put there between the proof and the move.
bool refilePart(const QString& sourceFolder, const FiledMove& move, const LogSink& AddLog)
{
    if (const std::error_code error =
            relocate(move, move.originalPath, move.filedPath, FilingStep::Move, AddLog)) {
        AddLog(QStringLiteral("остался на старом месте: ") + move.originalPath +
               QStringLiteral(": ") +
               FilingFailureReason(FilingStep::Move, nameOf(move.filedPath), error));
        return true;
    }
    if (holdsWhatWasFiled(move, move.filedPath))
        return true;
    if (const std::error_code error =
            relocate(move, move.filedPath, move.originalPath, FilingStep::MoveBack, AddLog))
        AddLog(QStringLiteral("на месте ") + move.filedPath +
               QStringLiteral(" теперь другой файл: ") +
               moveBackFailure(sourceFolder, move, error, {}));
    return false;
}

// Moves what went back to where it was filed again, the last first, so that
// the page and its folders stay together in one place. Only what is proved
// to be the part filed goes: what stands at an old name otherwise, another
// program's file or one written into on its way back, stays, and the rest
// of the page stays with it.
void refile(const QString& sourceFolder, const MovedBack& back, const LogSink& AddLog)
{
    // Every part proved before any goes, so that none is parted from the
    // others for a stranger found later.
    for (auto part = back.crbegin(); part != back.crend(); ++part)
        if (!holdsWhatWasFiled(**part, (*part)->originalPath)) {
            keepWith(back.crbegin(), back.crend(), **part, AddLog);
            return;
        }
    for (auto part = back.crbegin(); part != back.crend(); ++part) {
        // Again just before it goes: the parts before it took their time.
        if (!holdsWhatWasFiled(**part, (*part)->originalPath) ||
            !refilePart(sourceFolder, **part, AddLog)) {
            keepWith(part, back.crend(), **part, AddLog);
            return;
        }
    }
}

// Moves the page back, then its folders, or none of them: the reverse of
// the filing, which moved the folders first.
bool putPageBack(const QString& sourceFolder, const FiledPage& page, const LogSink& AddLog)
{
    MovedBack back;
    for (const FiledMove& move : page.moves) {
        // Proved again just before it goes, since the parts before it took
        // their time; the first was proved just now.
        if (!back.empty())
            if (const std::optional<QString> change =
                    changeOf(move, QStringLiteral("перед возвратом"))) {
                AddLog(*change);
                refile(sourceFolder, back, AddLog);
                return false;
            }
        QString treeReason;
        if (const std::error_code error = relocate(move, move.filedPath, move.originalPath,
                                                   FilingStep::MoveBack, AddLog, &treeReason)) {
            AddLog(stayLine(move, moveBackFailure(sourceFolder, move, error, treeReason)));
            refile(sourceFolder, back, AddLog);
            return false;
        }
        back.push_back(&move);
    }
    // Another program may have written into a part between its check and its
    // move: what arrived must still be what was filed.
    for (const FiledMove* const move : back) {
        if (!holdsWhatWasFiled(*move, move->originalPath)) {
            AddLog(changedLine(*move, QStringLiteral("во время возврата")));
            refile(sourceFolder, back, AddLog);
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
