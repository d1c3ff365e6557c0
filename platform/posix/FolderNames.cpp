#include "FolderNames.h"

#include "FileNames.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace {

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

bool isFolder(int folder, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    struct stat status {};
    return ::fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(status.st_mode);
}

} // namespace

bool sameFileName(QStringView one, QStringView other)
{
    return one == other;
}

QString fileNameKey(QStringView name)
{
    return name.toString();
}

QStringList findFolders(const QString& folder)
{
    QStringList names;
    const std::unique_ptr<DIR, FolderCloser> listing(
        ::opendir(encodeFileName(composePath(folder, QString())).constData()));
    if (!listing)
        return names;
    for (;;) {
        errno = 0;
        const dirent* const entry = ::readdir(listing.get());
        if (entry == nullptr)
            return errno == 0 ? names : QStringList();
        const std::string_view name(entry->d_name);
        if (name != "." && name != ".." && isFolder(::dirfd(listing.get()), *entry))
            names.push_back(decodeFileName(entry->d_name));
    }
}

std::error_code makeFolders(const QString& path)
{
    std::error_code error;
    const QByteArray bytes = encodeFileName(path);
    std::filesystem::create_directories(std::string(bytes.constData(), size_t(bytes.size())),
                                        error);
    return error;
}
