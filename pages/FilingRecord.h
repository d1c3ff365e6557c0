#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// What a filing did, kept so that it can be put back: where each file stood
// before, where it stands now, and what proves it is still the file filed.
// Nothing of it is written anywhere.

// A file or folder the filing put elsewhere, with a fingerprint (a ContentDigest)
// taken right after. Only the bytes prove it is still the page filed: a size
// and a modification time survive a rewrite within a tick of a coarse clock,
// and any writer can set the time back. A folder's fingerprint is its tree's
// (see treeFingerprintOf).
struct FiledMove {
    QString originalPath; // where it stood before the filing
    QString filedPath;    // where the filing left it
    QByteArray fingerprint;
    bool isFolder = false; // a folder that went with its page, under its own name
    // filedPath is in the system's trash: the undo takes it out under any
    // name and drops the trash's note of it.
    bool inTrash = false;
};

// One page's filing: the page first, then the folders of its pictures that
// went with it. They go back together or not at all.
struct FiledPage {
    std::vector<FiledMove> moves;
};

// The pages of one filing, in the order they were filed.
struct FilingRecord {
    QString sourceFolder; // the folder text the pages were listed from
    std::vector<FiledPage> pages;
};

// The fingerprint of the regular file at path, a link not followed; empty
// when it cannot be read.
[[nodiscard]] std::optional<QByteArray> fingerprintOf(const QString& path);

// The fingerprint of what a folder holds, all the way down: each entry's
// path below it and kind, each link's target and each file's fingerprint,
// in the order of their paths. A file edited, added, removed or renamed, or
// a link turned elsewhere, changes it; the folders' own times and
// permissions do not. Empty when the tree cannot be read wholly.
[[nodiscard]] std::optional<QByteArray> treeFingerprintOf(const QString& folder);

// The fingerprint of what stands at the move's path, as the move's kind
// takes it.
[[nodiscard]] std::optional<QByteArray> fingerprintAt(const FiledMove& move, const QString& path);

// A folder that went with its page: where it stood and where it stands now.
struct MovedFolder {
    QString originalPath;
    QString filedPath;
};

// The record of a page filed from originalPath to filedPath with its
// folders, every fingerprint taken now; empty when any of them cannot be
// read, so that nothing unproven is ever put back, and no page without a
// folder its links need. A page's fingerprint taken as it was read before
// its filing saves reading it again: should a writer have changed it since,
// the page only stays where it was filed.
[[nodiscard]] std::optional<FiledPage>
recordFiledPage(const QString& originalPath, const QString& filedPath,
                const std::vector<MovedFolder>& folders = {},
                std::optional<QByteArray> pageFingerprint = std::nullopt);
