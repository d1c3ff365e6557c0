#pragma once

#include "platform/FileNames.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <stdexcept>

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

// The file operations test folders are made of, on names that hold anything
// the system's file names can. The system's side is in posix/, where a name
// is bytes that Qt cannot always name, or in qt/, Qt's own calls, which reach
// every name on Windows. Each throws TestSetupError when it fails.
namespace testfiles {
void writeFile(const QString& path, const QByteArray& bytes);
void makeFolder(const QString& path);
// Whether anything stands at a path; a symbolic link is not followed.
bool exists(const QString& path);
// The file's bytes, or "<missing>" when it cannot be read.
QByteArray read(const QString& path);
// Removes a folder with everything in it; links are removed, not followed.
void removeTree(const QString& path);
} // namespace testfiles

// A fresh folder for one test. It is removed afterwards unless the test
// failed; then it stays and its path is printed. It removes itself, since Qt
// cannot remove names that are not UTF-8 on Linux. A folder that cannot be made throws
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
        testfiles::removeTree(m_folder.path());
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
        testfiles::writeFile(path(name), bytes);
    }
    void makeFolder(const QString& name) const { testfiles::makeFolder(path(name)); }
    bool exists(const QString& name) const { return testfiles::exists(path(name)); }

    // The file's bytes, or "<missing>" when it cannot be read.
    static QByteArray read(const QString& fullPath) { return testfiles::read(fullPath); }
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
