// The test folders' files with POSIX calls, on the file names' own bytes.

#include "TestFolder.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testfiles {

void writeFile(const QString& path, const QByteArray& bytes)
{
    const int fd =
        ::open(encodeFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw TestSetupError(QStringLiteral("cannot create ") + path + QStringLiteral(": ") +
                             systemMessage());
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    const QString why = systemMessage();
    ::close(fd);
    if (!written)
        throw TestSetupError(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + why);
}

void makeFolder(const QString& path)
{
    if (::mkdir(encodeFileName(path).constData(), 0755) != 0)
        throw TestSetupError(QStringLiteral("cannot make the folder ") + path +
                             QStringLiteral(": ") + systemMessage());
}

bool exists(const QString& path)
{
    struct stat status {};
    return ::lstat(encodeFileName(path).constData(), &status) == 0;
}

QByteArray read(const QString& path)
{
    const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArrayLiteral("<missing>");
    QByteArray bytes;
    char buffer[65536];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, count);
    ::close(fd);
    return bytes;
}

void removeTree(const QString& path)
{
    const auto removeEntry = [](const char* entry, const struct stat*, int, FTW*) {
        return ::remove(entry) == 0 ? 0 : -1;
    };
    ::nftw(encodeFileName(path).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace testfiles
