#include "FileMove.h"
#include "MoveTransaction.h"
#include "OpenFiles.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

struct MoveGroup::Move {
    Move(const QString& from, const QString& to, MoveFolders& folders)
        : calls(systemMoveCalls(from, to, folders)), transaction(*calls, from, to), from(from),
          to(to)
    {}

    // Asked only where a sync is shared or the group crosses file systems: a
    // move within one file system needs neither.
    const std::pair<QString, QString>& folders()
    {
        if (!folderPair)
            folderPair = {QFileInfo(from).absolutePath(), QFileInfo(to).absolutePath()};
        return *folderPair;
    }
    const QString& targetFolder() { return folders().second; }

    std::unique_ptr<MoveCalls> calls;
    MoveTransaction transaction;
    const QString from;
    const QString to;
    std::optional<std::pair<QString, QString>> folderPair; // the source's and the target's
};

MoveGroup::MoveGroup() = default;

MoveGroup::~MoveGroup() = default;

void MoveGroup::add(const QString& from, const QString& to, std::optional<qint64> length)
{
    addUnsized(from, to);
    m_bytes += length ? *length : QFileInfo(from).size();
}

void MoveGroup::openBelow(const QString& folder)
{
    m_openedBelow.push_back(folder);
    if (m_folders)
        m_folders->openBelow(folder);
}

void MoveGroup::addUnsized(const QString& from, const QString& to)
{
    if (!m_folders) {
        m_folders = systemMoveFolders();
        for (const QString& folder : m_openedBelow)
            m_folders->openBelow(folder);
    }
    m_moves.push_back(std::make_unique<Move>(from, to, *m_folders));
}

bool MoveGroup::isFull() const
{
    return m_moves.size() >= capacity() || m_bytes >= mostBytes;
}

// A move across file systems holds up to five files open to the group's end
// (its two folders, the source, the copy and a second handle of it), and a
// companion folder's group may be open beside the pages' group.
std::size_t MoveGroup::capacity() const
{
    constexpr std::size_t openFilesPerMove = 5;
    constexpr std::size_t groupsOpenAtOnce = 2;
    if (!m_capacity)
        m_capacity = std::clamp(openFilesRoom() / (openFilesPerMove * groupsOpenAtOnce),
                                std::size_t(1), mostFiles);
    return *m_capacity;
}

std::vector<std::error_code> MoveGroup::commit()
{
    m_lastLook = std::chrono::steady_clock::now();
    writeEach();
    // Once every copy is written, before any sync, the leases go, so that no
    // writer waits for a slow disk.
    for (const std::unique_ptr<Move>& move : m_moves)
        move->transaction.letLeaseGo();
    // The syncs come after every write, so that one commit of the target's
    // journal serves them all.
    syncEach();
    syncCopiesOncePerFileSystem();
    placeEach();
    syncEachTargetFolderOnce();
    takeEachSourceAway();
    return finishEach();
}

// Between the steps of one move, the others' writers are looked for every
// few milliseconds, so that none waits for the whole group, yet a group of
// small pages does not look at every lease before every step; a move's own
// steps look for its own.
void MoveGroup::letOthersWritersIn(const Move& current)
{
    constexpr std::chrono::milliseconds lookEvery{5};
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastLook < lookEvery)
        return;
    m_lastLook = now;
    for (const std::unique_ptr<Move>& other : m_moves)
        if (other.get() != &current)
            other->transaction.letWriterIn();
}

// A pair of folders found on two file systems stays so for the group: the
// others between them go straight to their copies.
void MoveGroup::writeEach()
{
    std::vector<std::pair<QString, QString>> across;
    for (const std::unique_ptr<Move>& move : m_moves) {
        letOthersWritersIn(*move);
        const bool known = !across.empty() &&
                           std::find(across.begin(), across.end(), move->folders()) != across.end();
        move->transaction.write(known);
        if (!known && move->transaction.acrossFileSystems())
            across.push_back(move->folders());
    }
}

void MoveGroup::syncEach()
{
    for (const std::unique_ptr<Move>& move : m_moves) {
        letOthersWritersIn(*move);
        move->transaction.sync();
    }
}

// The first move ready on each file system makes the sync that decides for
// every move ready there.
void MoveGroup::syncCopiesOncePerFileSystem()
{
    std::vector<std::pair<quint64, std::error_code>> synced;
    for (const std::unique_ptr<Move>& move : m_moves) {
        MoveTransaction& transaction = move->transaction;
        if (!transaction.synced())
            continue;
        const quint64 fileSystem = transaction.copyFileSystem();
        auto done = std::find_if(synced.begin(), synced.end(),
                                 [&](const auto& sync) { return sync.first == fileSystem; });
        if (done == synced.end())
            done = synced.insert(synced.end(), {fileSystem, transaction.syncCopiesTogether()});
        transaction.copiesSynced(done->second);
    }
}

void MoveGroup::placeEach()
{
    for (const std::unique_ptr<Move>& move : m_moves) {
        letOthersWritersIn(*move);
        move->transaction.place();
    }
}

// As the copies' sync: the first move placed in each folder syncs it for all.
void MoveGroup::syncEachTargetFolderOnce()
{
    std::vector<std::pair<QString, std::error_code>> synced;
    for (const std::unique_ptr<Move>& move : m_moves) {
        MoveTransaction& transaction = move->transaction;
        if (!transaction.placed())
            continue;
        const QString& folder = move->targetFolder();
        auto done = std::find_if(synced.begin(), synced.end(),
                                 [&](const auto& sync) { return sync.first == folder; });
        if (done == synced.end())
            done = synced.insert(synced.end(), {folder, transaction.syncTargetFolder()});
        transaction.targetFolderSynced(done->second);
    }
}

void MoveGroup::takeEachSourceAway()
{
    for (const std::unique_ptr<Move>& move : m_moves) {
        letOthersWritersIn(*move);
        move->transaction.takeAway();
    }
}

std::vector<std::error_code> MoveGroup::finishEach()
{
    std::vector<std::error_code> outcomes;
    outcomes.reserve(m_moves.size());
    m_leftOvers.clear();
    for (const std::unique_ptr<Move>& move : m_moves) {
        outcomes.push_back(move->transaction.finish());
        m_leftOvers.push_back(move->transaction.leftOvers());
    }
    m_moves.clear();
    // The next group opens its folders again: one renamed meanwhile is
    // taken as it then stands.
    m_folders.reset();
    m_bytes = 0;
    return outcomes;
}

std::error_code moveFile(const QString& from, const QString& to,
                         std::vector<MoveLeftOver>& leftOvers)
{
    MoveGroup group;
    group.addUnsized(from, to);
    const std::error_code moved = group.commit().front();
    leftOvers = group.leftOvers().front();
    return moved;
}

std::error_code moveFile(const QString& from, const QString& to)
{
    std::vector<MoveLeftOver> leftOvers;
    return moveFile(from, to, leftOvers);
}
