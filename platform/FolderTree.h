#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

// The pieces a folder is moved of, entry by entry, where it cannot be renamed
// as a whole: its files go by the one file move, the rest is made here.

enum class TreeEntryKind {
    File,
    Folder,
    Link,  // a symbolic link, copied as itself and never followed
    Other, // a fifo, a socket, a device, or what the system has beside
};

struct TreeEntry {
    QString path; // below the folder, its names joined by "/"
    TreeEntryKind kind = TreeEntryKind::File;
};

// Every entry below a folder, each folder before what it holds; links are
// not followed (on POSIX not even at the folder's own name). Nothing when a folder of it cannot be
// read wholly, or when it goes deeper than maxTreeDepth or holds more than maxTreeEntries: such a
// tree is not moved entry by entry.
inline constexpr int maxTreeDepth = 64;
inline constexpr std::size_t maxTreeEntries = 100000;
[[nodiscard]] std::optional<std::vector<TreeEntry>> listTree(const QString& folder);

// Makes a new folder under a hidden name for name (HiddenName.h) in parent, open to its owner
// only until its stamp is kept; empty with the reason in error when none
// could be made.
struct WorkingFolder {
    QString path;
    std::error_code error;
};
[[nodiscard]] WorkingFolder makeWorkingFolder(const QString& parent, const QString& name);

// A new folder, open to its owner only until its stamp is kept; one that
// stands already is an error.
[[nodiscard]] std::error_code makeNewFolder(const QString& path);

// A folder's owner, permission bits and times (on Windows its attributes
// and times), read before its entries go, since their going changes its
// times.
struct FolderStamp {
    std::array<std::int64_t, 8> values{}; // the system's own
};

// A folder's tree reached through its top, held from the moment it is
// opened. On POSIX that is a descriptor of the top, opened without following
// a link at its name, and every entry below is opened from it name by name
// without following a link either: a link put in place of a folder or a file
// after the tree was opened leads nowhere (too_many_symbolic_link_levels or
// not_a_directory), and a top renamed meanwhile is still the folder acted
// on. On Windows, where reparse points are refused when listed, it is the
// folder's path. Paths below the top are its names joined by "/"; an empty
// one is the top itself.
class HeldTree {
public:
    explicit HeldTree(const QString& path);
    HeldTree(HeldTree&&) noexcept;
    HeldTree& operator=(HeldTree&&) noexcept;
    ~HeldTree();

    // Why the top could not be opened; none when it is held.
    [[nodiscard]] std::error_code error() const;
    [[nodiscard]] const QString& path() const { return m_path; }

    // As listTree() gives it, from the top held.
    [[nodiscard]] std::optional<std::vector<TreeEntry>> list() const;
    [[nodiscard]] std::optional<FolderStamp> stampOf(const QString& below) const;
    // Gives the folder below the top the stamp read from source's folder at
    // the same place, with what a file's move keeps beside (see
    // copyFileAttributes on POSIX): its ACLs and extended attributes, read
    // from that folder now, and its owner where it can be kept; the
    // set-user bit goes with an owner not kept.
    [[nodiscard]] std::error_code applyStamp(const QString& below, const FolderStamp& stamp,
                                             const HeldTree& source) const;
    [[nodiscard]] std::error_code makeFolder(const QString& below) const;
    // Makes below a link to where source's link at the same place points,
    // with its times.
    [[nodiscard]] std::error_code copyLinkFrom(const HeldTree& source, const QString& below) const;
    [[nodiscard]] std::optional<QByteArray> linkTarget(const QString& below) const;
    // The content digest of the file below, a regular file; none when it
    // cannot be read.
    [[nodiscard]] std::optional<QByteArray> fileDigest(const QString& below) const;
    // Whether another program holds the file below open, so that deleting
    // it would leave its name, and so its folder, until that program lets
    // go: on Windows, where a handle that shares deletion keeps a deleted
    // file's name; never on POSIX, where the name goes at once.
    [[nodiscard]] bool isOpenElsewhere(const QString& below) const;
    // Removes the link below while it points where copy's link at the same
    // place does.
    [[nodiscard]] std::error_code removeLinkLike(const QString& below, const HeldTree& copy) const;
    // Removes the empty folder below; the top goes from its parent by its
    // name, and only while that name still holds the very folder held.
    [[nodiscard]] std::error_code removeEmptyFolder(const QString& below) const;

private:
    struct Held;
    QString m_path;
    std::unique_ptr<Held> m_held;
};
