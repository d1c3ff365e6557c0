// The test folders' files with Qt's own calls, which on Windows name every
// file by its UTF-16 name, long paths included.

#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testfiles {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TestSetupError(QStringLiteral("cannot create ") + path + QStringLiteral(": ") +
                             file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw TestSetupError(QStringLiteral("cannot write ") + path + QStringLiteral(": ") +
                             file.errorString());
}

void makeFolder(const QString& path)
{
    // Qt's mkdir also succeeds when the folder is there already.
    const bool there = exists(path);
    if (there || !QDir().mkdir(path))
        throw TestSetupError(QStringLiteral("cannot make the folder ") + path +
                             (there ? QStringLiteral(": something is there already")
                                    : QStringLiteral(": the system refused")));
}

bool exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QByteArray read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return file.readAll();
}

void removeTree(const QString& path)
{
    QDir(path).removeRecursively();
}

} // namespace testfiles
