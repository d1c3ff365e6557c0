#include "CompanionTree.h"

#include "FilingFailure.h"
#include "MoveLeftOvers.h"
#include "NameForLog.h"
#include "platform/FileMove.h"
#include "platform/FileNames.h"
#include "platform/FileStatus.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The first file of the tree's entries that another program holds open.
std::optional<QString> heldFileAmong(const HeldTree& tree, const std::vector<TreeEntry>& entries)
{
    for (const TreeEntry& entry : entries)
        if (entry.kind == TreeEntryKind::File && tree.isOpenElsewhere(entry.path))
            return entry.path;
    return std::nullopt;
}

QString below(const QString& folder, const QString& path)
{
    return treeEntryPath(folder, path);
}

// One tree's move, with what it has done so far, so that a failure can undo it.
class TreeMover {
public:
    TreeMover(const QString& fromFolder, const QString& toFolder, const QString& name,
              FilingStep step, const std::optional<FileAlong>& along)
        : m_name(name), m_source(composePath(fromFolder, name)),
          m_target(composePath(toFolder, name)), m_fromFolder(fromFolder), m_toFolder(toFolder),
          m_step(step), m_along(along)
    {
        m_waiting.openBelow(fromFolder);
        m_waiting.openBelow(toFolder);
    }

    TreeMove run()
    {
        // Nothing is copied for a target that would refuse it at the end.
        if (pathExists(m_target))
            return refused(std::make_error_code(std::errc::file_exists), QString());
        // Held from here on: what the listing finds is what is moved and removed.
        m_sourceTree.emplace(m_source);
        std::optional<std::vector<TreeEntry>> entries = m_sourceTree->list();
        if (entries)
            // By path: a folder still comes before what it holds, and the
            // order no longer depends on the disk.
            std::sort(
                entries->begin(), entries->end(),
                [](const TreeEntry& one, const TreeEntry& other) { return one.path < other.path; });
        if (!entries)
            return unreadable(QString());
        if (const std::optional<QString> special = specialFileIn(*entries))
            return refused(std::make_error_code(std::errc::operation_not_supported),
                           QStringLiteral("в папке ") + NameForLog(m_name) +
                               QStringLiteral(" есть особый файл ") + NameForLog(*special));
        // Before anything goes: a file deleted while another program holds
        // it would keep its name, and its folder, at the source.
        if (const std::optional<QString> held = heldFileAmong(*m_sourceTree, *entries))
            return refused(std::make_error_code(std::errc::device_or_resource_busy),
                           heldFileReason(m_name, *held));
        // Read before anything goes: each going entry changes its folder's times.
        std::vector<FolderStamp> stamps;
        for (const TreeEntry& entry : *entries)
            if (entry.kind == TreeEntryKind::Folder)
                if (!keepStamp(entry.path, stamps))
                    return unreadable(entry.path);
        if (!keepStamp(QString(), stamps))
            return unreadable(QString());
        const WorkingFolder working = makeWorkingFolder(m_toFolder, m_name);
        if (working.error)
            return refused(working.error, folderReason(working.error));
        m_working = working.path;
        m_workingTree.emplace(m_working);
        if (const std::error_code error = m_workingTree->error())
            return undone(error, folderReason(error));

        for (const TreeEntry& entry : *entries)
            if (const std::error_code error = place(entry))
                return undone(error, m_failed.isEmpty() ? entryReason(error, entry)
                                                        : fileReason(error, m_failed));
        if (m_along) {
            m_waiting.add(m_along->from, m_along->to);
            m_alongWaits = true;
        }
        if (const std::error_code error = moveWaitingFiles())
            return undone(error, fileReason(error, m_failed));
        if (m_alongMoved && *m_alongMoved) // the folder goes back, its reason is the file's
            return undone(*m_alongMoved, QString());
        // Each folder's own stamp, once all it holds is in it, the deepest
        // first: a folder's new mode may shut out the way to those below it.
        auto stamp = stamps.crbegin() + 1;
        for (auto entry = entries->crbegin(); entry != entries->crend(); ++entry)
            if (entry->kind == TreeEntryKind::Folder)
                if (const std::error_code error =
                        m_workingTree->applyStamp(entry->path, *stamp++, *m_sourceTree))
                    return undone(error, folderReason(error, entry->path, true));
        if (const std::error_code error =
                m_workingTree->applyStamp(QString(), stamps.back(), *m_sourceTree))
            return undone(error, folderReason(error));
        if (const std::error_code error = moveHeld(m_working, m_target))
            return undone(error, folderReason(error));

        clearSource(*entries);
        return {{}, QString(), m_notes, m_alongMoved};
    }

private:
    bool keepStamp(const QString& folder, std::vector<FolderStamp>& stamps) const
    {
        const std::optional<FolderStamp> stamp = m_sourceTree->stampOf(folder);
        if (stamp)
            stamps.push_back(*stamp);
        return stamp.has_value();
    }

    std::error_code place(const TreeEntry& entry)
    {
        const QString from = below(m_source, entry.path);
        const QString to = below(m_working, entry.path);
        switch (entry.kind) {
        case TreeEntryKind::Folder:
            if (const std::error_code error = m_workingTree->makeFolder(entry.path))
                return error;
            m_folders.push_back(entry.path);
            return {};
        case TreeEntryKind::File:
            m_waiting.add(from, to);
            m_waitingPaths.push_back(entry.path);
            return m_waiting.isFull() ? moveWaitingFiles() : std::error_code();
        case TreeEntryKind::Link:
            if (const std::error_code error =
                    m_workingTree->copyLinkFrom(*m_sourceTree, entry.path))
                return error;
            m_links.push_back(entry.path);
            return {};
        case TreeEntryKind::Other:
            break;
        }
        return std::make_error_code(std::errc::operation_not_supported);
    }

    // The files go in groups that share their syncs, each file with the
    // move's own care; what went is known for the undo, and the first
    // failure is the folder's reason.
    std::error_code moveWaitingFiles()
    {
        if (m_waiting.isEmpty())
            return {};
        std::vector<std::error_code> outcomes = m_waiting.commit();
        for (const std::vector<MoveLeftOver>& left : m_waiting.leftOvers())
            m_notes += MoveLeftOverLines(left);
        if (m_alongWaits) {
            m_alongMoved = outcomes.back();
            outcomes.pop_back();
            m_alongWaits = false;
        }
        std::error_code first;
        for (std::size_t at = 0; at < outcomes.size(); ++at) {
            if (!outcomes[at])
                m_files.push_back(m_waitingPaths[at]);
            else if (!first) {
                first = outcomes[at];
                m_failed = m_waitingPaths[at];
            }
        }
        m_waitingPaths.clear();
        return first;
    }

    // One move with the folders below the two ends opened name by name;
    // what it leaves standing goes into the notes.
    std::error_code moveHeld(const QString& from, const QString& to)
    {
        MoveGroup group;
        group.openBelow(m_fromFolder);
        group.openBelow(m_toFolder);
        group.add(from, to, 0);
        const std::error_code moved = group.commit().front();
        for (const std::vector<MoveLeftOver>& leftOvers : group.leftOvers())
            m_notes += MoveLeftOverLines(leftOvers);
        return moved;
    }

    // The first name along the entry's path, from the tree's top, that is a
    // link now: what stopped a move that follows no link.
    std::optional<QString> linkOnTheWay(const QString& path) const
    {
        QString along = m_name;
        if (QFileInfo(composePath(m_fromFolder, along)).isSymLink())
            return along;
        for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            along += QLatin1Char('/') + name;
            if (QFileInfo(below(composePath(m_fromFolder, m_name), along.mid(m_name.size() + 1)))
                    .isSymLink())
                return along;
        }
        return std::nullopt;
    }

    QString folderStart(const QString& path) const
    {
        QString start = QStringLiteral("папка ") + NameForLog(m_name);
        if (!path.isEmpty())
            start += QStringLiteral(", ") + NameForLog(path);
        return start + QStringLiteral(": ");
    }

    // path names an entry of the tree, a file unless isFolder.
    QString folderReason(std::error_code error, const QString& path = QString(),
                         bool isFolder = false) const
    {
        if (const std::optional<QString> link = linkReason(error, path, isFolder))
            return *link;
        return folderStart(path) + FilingFailureReason(m_step, m_name, error);
    }

    // A link found where the move expected a folder or a file of the tree.
    std::optional<QString> linkReason(std::error_code error, const QString& path,
                                      bool isFolder = false) const
    {
        if (error != std::errc::too_many_symbolic_link_levels &&
            error != std::errc::not_a_directory)
            return std::nullopt;
        const std::optional<QString> link = linkOnTheWay(path);
        if (!link)
            return std::nullopt;
        return QStringLiteral("на месте ") +
               (*link == m_name + QLatin1Char('/') + path && !isFolder ? QStringLiteral("файла ")
                                                                       : QStringLiteral("папки ")) +
               NameForLog(*link) + QStringLiteral(" теперь ссылка");
    }

    // Why the file at path below the folder, moved from there to the other
    // side, did not go: a "no such file" names neither side, so the file is
    // looked for where it was, and one no longer there is gone.
    static QString fileFailure(FilingStep step, const QString& path, const QString& from,
                               std::error_code error)
    {
        if (error == std::errc::no_such_file_or_directory)
            error = pathExists(from) ? std::error_code(MissingOnFiling::NoFolder)
                                     : std::error_code(MissingOnFiling::PageGone);
        return FolderFileFailureReason(step, QFileInfo(path).fileName(), error);
    }

    QString fileReason(std::error_code error, const QString& path) const
    {
        if (const std::optional<QString> link = linkReason(error, path))
            return *link;
        return folderStart(path) + fileFailure(m_step, path, below(m_source, path), error);
    }

    // A link is a file too; a folder is made new, so that what it misses is
    // the folder it is made in.
    QString entryReason(std::error_code error, const TreeEntry& entry) const
    {
        return entry.kind == TreeEntryKind::Link ? fileReason(error, entry.path)
                                                 : folderReason(error, entry.path);
    }

    // The folders by the words of the log: the archive and the source folder.
    bool intoTheArchive() const { return m_step == FilingStep::Move; }
    QString inTarget() const
    {
        return intoTheArchive() ? QStringLiteral("в архиве") : QStringLiteral("в каталоге");
    }
    QString inSource() const
    {
        return intoTheArchive() ? QStringLiteral("в каталоге") : QStringLiteral("в архиве");
    }
    // The way a file goes when it is moved back to where it came from.
    FilingStep backStep() const
    {
        return intoTheArchive() ? FilingStep::MoveBack : FilingStep::Move;
    }

    // A folder of the tree that cannot be read; one that is a link now,
    // since it was listed, is named.
    TreeMove unreadable(const QString& path) const
    {
        if (const std::optional<QString> link = linkOnTheWay(path))
            return refused(std::make_error_code(std::errc::too_many_symbolic_link_levels),
                           QStringLiteral("на месте папки ") + NameForLog(*link) +
                               QStringLiteral(" теперь ссылка"));
        return refused(std::make_error_code(std::errc::io_error),
                       QStringLiteral("папку ") + NameForLog(m_name) +
                           QStringLiteral(" не прочесть целиком"));
    }

    TreeMove refused(std::error_code error, const QString& reason) const
    {
        return {error, reason, m_notes, std::nullopt};
    }

    // The file along goes back first, if it went: the folder is not going.
    void putAlongBack()
    {
        if (!m_alongMoved || *m_alongMoved)
            return;
        if (const std::error_code back = moveFileNoting(m_along->to, m_along->from, m_notes)) {
            const QString name = QFileInfo(m_along->to).fileName();
            m_notes.push_back(QStringLiteral("страница ") + NameForLog(name) +
                              QStringLiteral(" осталась в архиве, ") + m_along->to +
                              QStringLiteral(", папка — в каталоге: ") +
                              FilingFailureReason(FilingStep::MoveBack, name, back));
            return;
        }
        m_alongMoved.reset();
    }

    // Moves back what went into the working folder, and removes it when it
    // is empty again.
    TreeMove undone(std::error_code error, const QString& reason)
    {
        putAlongBack();
        for (auto file = m_files.crbegin(); file != m_files.crend(); ++file)
            if (const std::error_code back =
                    moveHeld(below(m_working, *file), below(m_source, *file)))
                m_notes.push_back(QStringLiteral("файл ") + NameForLog(*file) +
                                  QStringLiteral(" папки ") + NameForLog(m_name) +
                                  QStringLiteral(" остался в ") + below(m_working, *file) +
                                  QStringLiteral(": ") +
                                  fileFailure(backStep(), *file, below(m_working, *file), back));
        // The links the move made there, still links: the source's may now be
        // reached through a link no longer, or point elsewhere.
        for (const QString& link : m_links)
            (void)m_workingTree->removeLinkLike(link, *m_workingTree);
        for (auto folder = m_folders.crbegin(); folder != m_folders.crend(); ++folder)
            (void)m_workingTree->removeEmptyFolder(*folder);
        if (m_workingTree->removeEmptyFolder(QString()))
            m_notes.push_back(inTarget() + QStringLiteral(" осталась рабочая папка ") + m_working);
        return {error, reason, m_notes, m_alongMoved};
    }

    // Takes away what was copied, as long as it is what was copied, in the
    // folder listed; the files went with their moves. The working folder,
    // now in place, still holds the copies of the links.
    void clearSource(const std::vector<TreeEntry>& entries)
    {
        bool kept = false;
        std::optional<QString> link;
        const auto removed = [&](std::error_code error, const QString& path) {
            if (!error)
                return;
            kept = true;
            if (!link && (error == std::errc::too_many_symbolic_link_levels ||
                          error == std::errc::not_a_directory))
                link = linkOnTheWay(path);
        };
        for (const QString& path : m_links)
            removed(m_sourceTree->removeLinkLike(path, *m_workingTree), path);
        for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry)
            if (entry->kind == TreeEntryKind::Folder)
                removed(m_sourceTree->removeEmptyFolder(entry->path), entry->path);
        removed(m_sourceTree->removeEmptyFolder(QString()), QString());
        if (kept)
            m_notes.push_back(inSource() + QStringLiteral(" осталась папка ") + NameForLog(m_name) +
                              (link ? QStringLiteral(": на месте папки ") + NameForLog(*link) +
                                          QStringLiteral(" теперь ссылка")
                                    : QStringLiteral(": в ней то, что изменилось во время "
                                                     "переноса")));
    }

    QString m_name;
    QString m_source;
    QString m_target;
    QString m_fromFolder;
    QString m_toFolder;
    const FilingStep m_step;
    QString m_working;
    std::optional<HeldTree> m_sourceTree;  // from the listing on
    std::optional<HeldTree> m_workingTree; // from its making on
    QStringList m_folders;                 // made in the working folder
    QStringList m_files;                   // moved into it
    MoveGroup m_waiting;                   // files still to be moved into it, together
    QStringList m_waitingPaths;
    QString m_failed;    // the file whose move failed
    QStringList m_links; // copied into it
    QStringList m_notes;
    const std::optional<FileAlong> m_along;
    bool m_alongWaits = false;                   // in m_waiting, its last move
    std::optional<std::error_code> m_alongMoved; // its outcome, once it was tried
};

} // namespace

QString treeEntryPath(const QString& folder, const QString& path)
{
    QString joined = folder;
    for (const QString& name : path.split(QLatin1Char('/')))
        joined = composePath(joined, name);
    return joined;
}

std::optional<QString> specialFileIn(const std::vector<TreeEntry>& entries)
{
    for (const TreeEntry& entry : entries)
        if (entry.kind == TreeEntryKind::Other)
            return entry.path;
    return std::nullopt;
}

QString heldFileReason(const QString& folder, const QString& file)
{
    return QStringLiteral("в папке ") + NameForLog(folder) + QStringLiteral(" файл ") +
           NameForLog(file) + QStringLiteral(" открыт другой программой");
}

std::optional<QString> fileHeldOpenIn(const QString& folder)
{
    const HeldTree tree(folder);
    if (tree.error())
        return std::nullopt;
    const std::optional<std::vector<TreeEntry>> entries = tree.list();
    if (!entries)
        return std::nullopt;
    return heldFileAmong(tree, *entries);
}

TreeMove moveTree(const QString& fromFolder, const QString& toFolder, const QString& name,
                  FilingStep step, const std::optional<FileAlong>& along)
{
    return TreeMover(fromFolder, toFolder, name, step, along).run();
}
