#include "FilingRecord.h"

#include "platform/ContentDigest.h"
#include "platform/FolderTree.h"
#include "platform/PageFile.h"
#include "platform/PlatformError.h"

#include <algorithm>
#include <array>

std::optional<QByteArray> fingerprintOf(const QString& path)
{
    ContentDigest hash;
    try {
        PageFile file(path);
        std::array<char, 64 * 1024> block{};
        while (const qsizetype count = file.read(block.data(), qsizetype(block.size())))
            hash.add(QByteArrayView(block.data(), count));
    } catch (const PlatformError&) {
        return std::nullopt;
    }
    return hash.result();
}

namespace {

// A field of the tree's fingerprint, with its length before it, so that no
// two trees give the same stream.
void addField(ContentDigest& hash, QByteArrayView field)
{
    const auto length = quint64(field.size());
    hash.add(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
    hash.add(field);
}

} // namespace

std::optional<QByteArray> treeFingerprintOf(const QString& folder)
{
    // Held from the listing on, each entry read through it: a link put in
    // place of a folder or a file since leads nowhere, so no other folder's
    // files pass for the ones filed.
    const HeldTree tree(folder);
    std::optional<std::vector<TreeEntry>> entries = tree.list();
    if (!entries)
        return std::nullopt;
    // By path, so that the order does not depend on the disk.
    std::sort(entries->begin(), entries->end(),
              [](const TreeEntry& one, const TreeEntry& other) { return one.path < other.path; });
    ContentDigest hash;
    for (const TreeEntry& entry : *entries) {
        addField(hash, entry.path.toUtf8());
        const char kind = char('0' + int(entry.kind));
        addField(hash, QByteArrayView(&kind, 1));
        std::optional<QByteArray> content;
        switch (entry.kind) {
        case TreeEntryKind::File:
            content = tree.fileDigest(entry.path);
            break;
        case TreeEntryKind::Link:
            content = tree.linkTarget(entry.path);
            break;
        case TreeEntryKind::Folder:
        case TreeEntryKind::Other:
            content.emplace();
            break;
        }
        if (!content)
            return std::nullopt;
        addField(hash, *content);
    }
    return hash.result();
}

std::optional<QByteArray> fingerprintAt(const FiledMove& move, const QString& path)
{
    return move.isFolder ? treeFingerprintOf(path) : fingerprintOf(path);
}

std::optional<FiledPage> recordFiledPage(const QString& originalPath, const QString& filedPath,
                                         const std::vector<MovedFolder>& folders,
                                         std::optional<QByteArray> pageFingerprint)
{
    std::optional<QByteArray> fingerprint =
        pageFingerprint ? std::move(pageFingerprint) : fingerprintOf(filedPath);
    if (!fingerprint)
        return std::nullopt;
    FiledPage page;
    page.moves.push_back({originalPath, filedPath, std::move(*fingerprint)});
    for (const MovedFolder& folder : folders) {
        std::optional<QByteArray> tree = treeFingerprintOf(folder.filedPath);
        if (!tree)
            return std::nullopt;
        page.moves.push_back({folder.originalPath, folder.filedPath, std::move(*tree), true});
    }
    return page;
}
