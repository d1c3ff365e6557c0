#pragma once

#include "platform/FileNames.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

// A test's set-up that did not work. It ends the test program at once, so
// that nothing goes on with a half-made folder.
class TestSetupError : public std::runtime_error {
public:
    explicit TestSetupError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

inline QString systemMessage()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The status of a path itself (a link is not followed); zeroed when it is not there.
inline struct stat statusOf(const QString& path)
{
    struct stat status {};
    ::lstat(encodeFileName(path).constData(), &status);
    return status;
}

inline bool sameFileSystem(const QString& first, const QString& second)
{
    return statusOf(first).st_dev == statusOf(second).st_dev;
}

// A fresh folder for one test. It is removed afterwards unless the test
// failed; then it stays and its path is printed. It removes itself, since Qt
// cannot remove names that are not UTF-8. A folder that cannot be made throws
// TestSetupError, and so does every set-up step that fails.
class TestFolder {
public:
    explicit TestFolder(const QString& parent = QString())
        : m_folder(parent.isEmpty() ? QString() : parent + QStringLiteral("/pages-test-XXXXXX"))
    {
        if (!isUsable())
            throw TestSetupError(QStringLiteral("cannot make a test folder under ") +
                                 (parent.isEmpty() ? QDir::tempPath() : parent) +
                                 QStringLiteral(": ") + m_folder.errorString());
        m_folder.setAutoRemove(false);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    ~TestFolder()
    {
        if (!isUsable())
            return;
        if (QTest::currentTestFailed()) {
            qWarning("Test folder kept: %s", qPrintable(m_folder.path()));
            return;
        }
        const auto removeEntry = [](const char* path, const struct stat*, int, FTW*) {
            return ::remove(path) == 0 ? 0 : -1;
        };
        ::nftw(encodeFileName(m_folder.path()).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    // Never empty: a path built on an empty folder would name a file in "/".
    QString path() const
    {
        if (!isUsable())
            throw TestSetupError(QStringLiteral("the test folder is not there"));
        return m_folder.path();
    }
    QString path(const QString& name) const { return composePath(path(), name); }

    // Writes bytes under a name that may hold any bytes, so that names which
    // are not valid UTF-8 can be made too.
    void write(const QString& name, const QByteArray& bytes) const
    {
        const int fd = ::open(encodeFileName(path(name)).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            throw TestSetupError(QStringLiteral("cannot create ") + path(name) +
                                 QStringLiteral(": ") + systemMessage());
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        const QString why = systemMessage();
        ::close(fd);
        if (!written)
            throw TestSetupError(QStringLiteral("cannot write ") + path(name) +
                                 QStringLiteral(": ") + why);
    }

    void makeFolder(const QString& name) const
    {
        if (::mkdir(encodeFileName(path(name)).constData(), 0755) != 0)
            throw TestSetupError(QStringLiteral("cannot make the folder ") + path(name) +
                                 QStringLiteral(": ") + systemMessage());
    }

    bool exists(const QString& name) const
    {
        struct stat status {};
        return ::lstat(encodeFileName(path(name)).constData(), &status) == 0;
    }

    // The file's bytes, or "<missing>" when it cannot be read.
    static QByteArray read(const QString& fullPath)
    {
        const int fd = ::open(encodeFileName(fullPath).constData(), O_RDONLY | O_CLOEXEC);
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
    QByteArray contents(const QString& name) const { return read(path(name)); }

private:
    bool isUsable() const
    {
        const QString folder = m_folder.path();
        return m_folder.isValid() && QDir::isAbsolutePath(folder) &&
               QDir::cleanPath(folder) != QDir::rootPath();
    }

    QTemporaryDir m_folder;
};
