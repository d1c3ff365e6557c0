#pragma once

#include "platform/FileNames.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A fresh folder for one test. It is removed afterwards unless the test
// failed; then it stays and its path is printed.
class TestFolder {
public:
    explicit TestFolder(const QString& parent = QString())
        : m_folder(parent.isEmpty() ? QString() : parent + QStringLiteral("/pages-test-XXXXXX"))
    {
        QVERIFY2(m_folder.isValid(), qPrintable(m_folder.errorString()));
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    ~TestFolder()
    {
        if (QTest::currentTestFailed()) {
            m_folder.setAutoRemove(false);
            qWarning("Test folder kept: %s", qPrintable(m_folder.path()));
        }
    }

    QString path() const { return m_folder.path(); }
    QString path(const QString& name) const { return composePath(m_folder.path(), name); }

    // Writes bytes under a name that may hold any bytes, so that names which
    // are not valid UTF-8 can be made too.
    void write(const QString& name, const QByteArray& bytes) const
    {
        const int fd = ::open(encodeFileName(path(name)).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        QVERIFY2(fd >= 0, qPrintable(path(name)));
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }

    void makeFolder(const QString& name) const
    {
        QVERIFY(::mkdir(encodeFileName(path(name)).constData(), 0755) == 0);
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
    QTemporaryDir m_folder;
};
