#include "FileMove.h"

#include "FileNames.h"
#include "PosixFiles.h"
#include "UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

bool refusesNoReplaceFlag(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Where a file system refuses the no-replace flag, a hard link gives the same
// guarantee for a file: it fails when the target exists.
bool linkThenUnlink(const char* from, const char* to)
{
    if (::link(from, to) != 0)
        return false;
    if (::unlink(from) == 0)
        return true;
    ::unlink(to);
    return false;
}

bool renameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (refusesNoReplaceFlag(errno))
        return linkThenUnlink(from, to);
    return false;
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

bool copyContents(int from, int to, off_t expectedSize)
{
    std::vector<char> buffer(1 << 20);
    off_t copied = 0;
    for (;;) {
        const ssize_t count = ::read(from, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        if (!writeAll(to, QByteArrayView(buffer.data(), count)))
            return false;
        copied += count;
    }
    return copied == expectedSize;
}

// A full copy with the source's permission bits and times, on disk, checked
// for its length.
bool fillCopy(int source, const struct stat& sourceStatus, UniqueFd& copy)
{
    const struct timespec times[2] = {sourceStatus.st_atim, sourceStatus.st_mtim};
    struct stat copyStatus {};
    return copyContents(source, copy.get(), sourceStatus.st_size) &&
           ::fchmod(copy.get(), sourceStatus.st_mode & 07777) == 0 &&
           ::futimens(copy.get(), times) == 0 && ::fsync(copy.get()) == 0 &&
           ::fstat(copy.get(), &copyStatus) == 0 && copyStatus.st_size == sourceStatus.st_size &&
           copy.close();
}

// Whether the file copied is still the one at the source path, as it was when
// the copy began: a file written to or replaced meanwhile is not moved.
bool isUnchangedSince(int source, const QByteArray& path, const struct stat& before)
{
    struct stat now {
    }, atPath{};
    return ::fstat(source, &now) == 0 && ::lstat(path.constData(), &atPath) == 0 &&
           now.st_size == before.st_size && now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == before.st_mtim.tv_nsec && atPath.st_dev == before.st_dev &&
           atPath.st_ino == before.st_ino;
}

bool copyAcrossFileSystems(const QByteArray& from, const QByteArray& to)
{
    const UniqueFd source(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat sourceStatus {};
    if (!source.isOpen() || ::fstat(source.get(), &sourceStatus) != 0 ||
        !S_ISREG(sourceStatus.st_mode))
        return false;

    // A source that could not be deleted afterwards is refused before any copy
    // shows at the target.
    if (::faccessat(AT_FDCWD, folderOf(from).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;

    const QByteArray targetFolder = folderOf(to);
    QByteArray temporary = targetFolder + "/.moving-XXXXXX";
    UniqueFd copy(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!copy.isOpen())
        return false;
    if (!fillCopy(source.get(), sourceStatus, copy) ||
        !isUnchangedSince(source.get(), from, sourceStatus) ||
        !renameNoReplace(temporary.constData(), to.constData())) {
        ::unlink(temporary.constData());
        return false;
    }
    if (::unlink(from.constData()) != 0) {
        ::unlink(to.constData());
        return false;
    }
    syncFolder(targetFolder);
    return true;
}

} // namespace

bool moveFile(const QString& from, const QString& to)
{
    const QByteArray source = encodeFileName(from);
    const QByteArray target = encodeFileName(to);
    if (renameNoReplace(source.constData(), target.constData()))
        return true;
    if (errno != EXDEV)
        return false;
    struct stat status {};
    if (::lstat(source.constData(), &status) != 0 || S_ISDIR(status.st_mode))
        return false; // a folder moves within one file system only
    return copyAcrossFileSystems(source, target);
}
