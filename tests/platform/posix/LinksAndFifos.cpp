#include "LinksAndFifos.h"

#include "platform/FileNames.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString unless(bool made)
{
    return made ? QString() : QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString makeSymbolicLink(const QString& target, const QString& path)
{
    return unless(::symlink(encodeFileName(target).constData(), encodeFileName(path).constData()) ==
                  0);
}

QString makeFifo(const QString& path)
{
    return unless(::mkfifo(encodeFileName(path).constData(), 0644) == 0);
}
