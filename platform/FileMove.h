#pragma once

#include "MoveSteps.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

class MoveFolders;

// Moves a file or a folder to another name, in the same folder or another,
// also onto another file system (a folder only within one). It never replaces
// anything that exists at the target, not even an empty folder or a file made
// there at the same moment, and it happens whole or not at all: on failure the
// source is as it was and nothing is left at the target, unless undoing itself
// failed or another program changed the source meanwhile; then the file
// stands in both places. Why it failed, and what stays
// where, goes to the "veltrani.files" logging category.
//
// The promise, kept by the order of the steps: no step ever deletes a file
// that the move has not copied and checked, and at every instant a crash or a
// power cut leaves the file byte-identical under its old name, its new name,
// or both (a duplicate, never a loss).
//
// Across file systems the file is copied to a hidden working file in the
// target folder, holes left as holes, its bytes fingerprinted as they go, and
// its ACLs and extended attributes (on Windows its streams) kept where the
// target takes them and told where it does not; it is made durable, checked
// for its length, and put in place by a rename that replaces nothing. Then the source is claimed
// by a rename to a hidden name in its own folder, read again through a
// descriptor of its own, and deleted only if it is the very file copied with
// the very bytes copied and the copy still stands at the target. Where the
// system gives one, a read lease on the source (on Windows, the source held
// without write sharing) shows another program that opens it for writing
// while it is copied and from the claim on; such a writer stops the move and
// gets in at once. While the copy is made durable the lease is let go, so
// that no writer waits for a slow disk: what one writes meanwhile shows in
// the bytes, read again before the copy is put in place, and one still there
// keeps the lease from being taken again before the claim. Where
// no lease sees every writer (another user's file, FUSE and network file
// systems), a page written seconds ago is taken for one still being written
// and stays where it is.
// Where a file system refuses the no-replace rename, a second name by a link
// takes its place, and the same claim guards the old name's removal. The
// move holds the folders, the source and the copy open to its end, so that
// a folder renamed meanwhile still gets its clean-up and no inode passes to
// another file under it.
//
// A copy in place is withdrawn on failure only while the source, claimed
// under a hidden name for that time, verifiably still holds the very bytes
// copied; once another program has saved, changed
// or grown the source, the copy may be the page's only copy of what was
// moved, so both stay and the move reports failure. The same holds for a
// whole working copy not yet in place: where the source's name no longer
// holds the file copied with the bytes copied, the copy goes under the
// target's name, or stays under its working name where that is taken, and
// the move's reason (MoveError::SourceReplacedCopyInPlace or
// SourceReplacedCopyKept) says which. Whatever an undo cannot
// do is told with what stands where. Hidden names are those of
// HiddenName.h. A killed move can leave one behind: it is never the
// only copy of the file moved, but it may hold another program's file claimed
// by mistake at that instant, so the program never deletes such files itself.
//
// Hands back no error on success, and otherwise the failed step's reason: the
// system's (std::errc::file_exists for a target that stands already) or one
// of MoveError's.
[[nodiscard]] std::error_code moveFile(const QString& from, const QString& to);

// What a move whose undo could not finish left standing, for the log: its
// hidden names the next fill and batch find again, a copy in place they
// cannot tell from a page.
enum class MoveLeftOverKind {
    WorkingFile,   // a hidden file of the move in place: a copy, whole or in part, or a second name
    ClaimedSource, // the page under its claim's hidden name, in its own folder
    CopyInPlace, // the copy under its new name, while the page, or a newer one, stays at its source
};
struct MoveLeftOver {
    MoveLeftOverKind kind;
    QString path;
    friend bool operator==(const MoveLeftOver&, const MoveLeftOver&) = default;
};

// As moveFile(), telling what it left standing.
[[nodiscard]] std::error_code moveFile(const QString& from, const QString& to,
                                       std::vector<MoveLeftOver>& leftOvers);

// Moves several files at once, each as moveFile() does and undone on its
// own, but onto another file system with the syncs shared: every copy is
// written, then all are synced, each is put in place, each target folder is
// synced once, and only then is each source claimed and deleted. A kill at
// any point leaves each file whole under its old name, its new name, or a
// hidden working name beside its new one. Within one file system a move is
// one rename and gains nothing from the group.
class MoveGroup {
public:
    MoveGroup();
    MoveGroup(const MoveGroup&) = delete;
    MoveGroup& operator=(const MoveGroup&) = delete;
    ~MoveGroup();

    // length, where the caller knows it, saves looking the file up.
    void add(const QString& from, const QString& to, std::optional<qint64> length = {});
    // Every folder below folder that a move of this group acts in, then and
    // in later commits, is opened from folder name by name without following
    // a link, and the move acts through it: a link put in place of such a
    // folder fails the move (std::errc::too_many_symbolic_link_levels or
    // std::errc::not_a_directory) rather than leading it elsewhere.
    void openBelow(const QString& folder);
    [[nodiscard]] bool isEmpty() const { return m_moves.empty(); }
    // Whether one more file would hold writers or memory too long: the
    // sources stay open to the end of the group, leased while copied.
    [[nodiscard]] bool isFull() const;

    // Each move's outcome in the order added, as moveFile() gives it; the
    // group is empty again afterwards.
    [[nodiscard]] std::vector<std::error_code> commit();
    // What each move of the last commit left standing, in the order added.
    [[nodiscard]] const std::vector<std::vector<MoveLeftOver>>& leftOvers() const
    {
        return m_leftOvers;
    }

    // How many files this group holds at most: mostFiles, or fewer where
    // the process may not open that many at once.
    [[nodiscard]] std::size_t capacity() const;

    // The most files, and about the most bytes, one group holds.
    static constexpr std::size_t mostFiles = 256;
    static constexpr qint64 mostBytes = qint64(64) << 20;

private:
    friend std::error_code moveFile(const QString& from, const QString& to,
                                    std::vector<MoveLeftOver>& leftOvers);
    // A move whose size is not looked at: no group of one is ever full.
    void addUnsized(const QString& from, const QString& to);

    struct Move;
    // The phases of commit(), each over every move of the group.
    void writeEach();
    void syncEach();
    void syncCopiesOncePerFileSystem();
    void placeEach();
    void syncEachTargetFolderOnce();
    void takeEachSourceAway();
    std::vector<std::error_code> finishEach();
    void letOthersWritersIn(const Move& current);

    std::unique_ptr<MoveFolders> m_folders; // before the moves, which use it
    std::vector<std::unique_ptr<Move>> m_moves;
    std::vector<QString> m_openedBelow; // given to each new m_folders
    qint64 m_bytes = 0;
    std::vector<std::vector<MoveLeftOver>> m_leftOvers;
    mutable std::optional<std::size_t> m_capacity;    // asked of the system once
    std::chrono::steady_clock::time_point m_lastLook; // for the others' writers
};
