#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

// Whether a name matches a wildcard mask, without regard to case: "*" stands
// for any run of characters, "?" for one character or none.
[[nodiscard]] bool matchesWildcard(QStringView name, QStringView mask);

// The bare names in a folder that match a mask, in the order NTFS keeps them:
// by name ignoring case, the upper-cased names' UTF-16 units compared one by
// one. On Windows the file system delivers them so; elsewhere they are
// sorted. Regular files and folders are found, hidden ones too; symbolic
// links, fifos, sockets and devices are not. The folder is searched
// as the path "folder/mask" names it, so an empty folder text is the root. A
// folder that does not exist or cannot be opened yields an empty list; one
// that fails while it is read yields no list at all, since the names it gave
// until then may be a part only.
[[nodiscard]] std::optional<QStringList> findFiles(const QString& folder, QStringView mask);

// What findFiles finds for each of several masks, one list per mask in the
// masks' order, from one reading of the folder: a large folder costs one
// listing however many kinds of names are looked for in it. A folder that
// fails while it is read yields no lists at all.
[[nodiscard]] std::optional<std::vector<QStringList>> findFilesByMasks(const QString& folder,
                                                                       const QStringList& masks);

// For tests: while one lives, every folder that findFiles reads breaks off
// after `entries` entries (".." and "." among them) with the error `error`,
// as one on a failing disk would.
class FolderReadFailureForTests {
public:
    FolderReadFailureForTests(int entries, int error);
    FolderReadFailureForTests(const FolderReadFailureForTests&) = delete;
    FolderReadFailureForTests& operator=(const FolderReadFailureForTests&) = delete;
    ~FolderReadFailureForTests();

    struct Failure {
        int entries = 0;
        int error = 0;
    };

private:
    std::optional<Failure> m_previous;
};
