#pragma once

#include "TestFolder.h"
#include "platform/FileNames.h"
#include "posix/FileStatusOf.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <utility>

// Why this test program cannot mount, or empty when it can: as root it has
// a mount namespace of its own, so that its mounts are seen by no other
// process and go with it even when it crashes. Mounting is refused outside
// one. The first call enters it; make that call from initTestCase, before
// any thread of the test starts.
inline const QString& whyMountsAreRefused()
{
    static const QString why = [] {
        if (::geteuid() != 0)
            return QStringLiteral("mounting needs root");
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("unshare(CLONE_NEWNS): ") + systemMessage();
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("mount --make-rprivate /: ") + systemMessage();
        return QString();
    }();
    return why;
}

// A file system mounted on a folder for the length of one test: a small
// tmpfs, a ramfs, or a read-only view of the folder's own contents. Mounting needs
// root and the test's own mount namespace; where it fails, mounted() is false
// and why() says why. Whatever was mounted is unmounted when the object goes,
// so declare it after the TestFolder it covers.
class ScratchMount {
public:
    // options as for mount -o, for example "size=64k".
    static ScratchMount tmpfs(const QString& folder, const QByteArray& options,
                              bool readOnly = false)
    {
        const QByteArray target = encodeFileName(folder);
        if (!whyMountsAreRefused().isEmpty())
            return ScratchMount({}, whyMountsAreRefused());
        if (::mount("tmpfs", target.constData(), "tmpfs", readOnly ? MS_RDONLY : 0,
                    options.constData()) != 0)
            return ScratchMount({}, failure("mount -t tmpfs"));
        return ScratchMount(target, {});
    }

    // A file system that keeps no extended attributes and no ACLs at all.
    static ScratchMount ramfs(const QString& folder)
    {
        const QByteArray target = encodeFileName(folder);
        if (!whyMountsAreRefused().isEmpty())
            return ScratchMount({}, whyMountsAreRefused());
        if (::mount("ramfs", target.constData(), "ramfs", 0, nullptr) != 0)
            return ScratchMount({}, failure("mount -t ramfs"));
        return ScratchMount(target, {});
    }

    // An overlay of lower and upper, whose merged view is folder; work is an
    // empty folder on upper's file system.
    static ScratchMount overlay(const QString& folder, const QString& lower, const QString& upper,
                                const QString& work)
    {
        const QByteArray target = encodeFileName(folder);
        if (!whyMountsAreRefused().isEmpty())
            return ScratchMount({}, whyMountsAreRefused());
        const QByteArray options = "lowerdir=" + encodeFileName(lower) +
                                   ",upperdir=" + encodeFileName(upper) +
                                   ",workdir=" + encodeFileName(work);
        if (::mount("overlay", target.constData(), "overlay", 0, options.constData()) != 0)
            return ScratchMount({}, failure("mount -t overlay"));
        return ScratchMount(target, {});
    }

    // From now on the folder's contents can be read but not changed, even by root.
    static ScratchMount readOnlyView(const QString& folder)
    {
        const QByteArray target = encodeFileName(folder);
        if (!whyMountsAreRefused().isEmpty())
            return ScratchMount({}, whyMountsAreRefused());
        if (::mount(target.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
            return ScratchMount({}, failure("mount --bind"));
        ScratchMount view(target, {});
        if (!view.remountReadOnly())
            return ScratchMount({}, failure("mount -o remount,bind,ro"));
        return view;
    }

    ScratchMount(ScratchMount&& other) noexcept
        : m_target(std::exchange(other.m_target, {})), m_why(std::move(other.m_why))
    {}
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    ScratchMount& operator=(ScratchMount&&) = delete;
    ~ScratchMount()
    {
        if (m_target.isEmpty())
            return;
        // A file still open somewhere keeps a mount busy; detach it then.
        if (::umount2(m_target.constData(), 0) != 0)
            ::umount2(m_target.constData(), MNT_DETACH);
    }

    bool mounted() const { return !m_target.isEmpty(); }
    const QString& why() const { return m_why; }

    bool remountReadOnly()
    {
        return ::mount(nullptr, m_target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                       nullptr) == 0;
    }

private:
    ScratchMount(QByteArray target, QString why)
        : m_target(std::move(target)), m_why(std::move(why))
    {}

    static QString failure(const char* what)
    {
        return QString::fromLatin1(what) + QStringLiteral(": ") + systemMessage();
    }

    QByteArray m_target;
    QString m_why;
};

#define SKIP_UNLESS_MOUNTED(mount)                                                                 \
    do {                                                                                           \
        if (!(mount).mounted())                                                                    \
            QSKIP(qPrintable(QStringLiteral("no scratch file system here: ") + (mount).why()));    \
    } while (false)

// A test folder on a small file system of its own, for moves across file
// systems. Skip with SKIP_UNLESS_MOUNTS_WORK before making one: it throws when
// it cannot mount.
class ScratchFolder : public TestFolder {
public:
    explicit ScratchFolder(const QByteArray& options = "size=16m")
        : m_mount(ScratchMount::tmpfs(path(), options))
    {
        if (!m_mount.mounted())
            throw TestSetupError(QStringLiteral("cannot mount a tmpfs on ") + path() +
                                 QStringLiteral(": ") + m_mount.why());
    }

private:
    ScratchMount m_mount;
};

// A writable folder on another file system than the temporary folder's,
// where a fresh test folder can stand, found without root: /dev/shm and the
// user's runtime folder often are one. Empty when there is none.
inline const QString& otherFileSystemParent()
{
    static const QString parent = [] {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        for (const QString& candidate : {QStringLiteral("/dev/shm"), runtime,
                                         QStringLiteral("/var/tmp"), QStringLiteral("/run/shm")}) {
            if (!candidate.isEmpty() && !sameFileSystem(candidate, QDir::tempPath()) &&
                statusOf(candidate).st_dev != 0 &&
                ::access(encodeFileName(candidate).constData(), W_OK | X_OK) == 0)
                return candidate;
        }
        return QString();
    }();
    return parent;
}

// A test folder on another file system than the temporary folder: a small
// tmpfs of its own where mounting works, or else a folder under
// otherFileSystemParent(). Skip with SKIP_UNLESS_ANOTHER_FILE_SYSTEM first.
class OtherFileSystemFolder {
public:
    OtherFileSystemFolder()
    {
        if (whyMountsAreRefused().isEmpty())
            m_mounted.emplace();
        else if (!otherFileSystemParent().isEmpty())
            m_plain.emplace(otherFileSystemParent());
        else
            throw TestSetupError(QStringLiteral("no other file system: ") + whyMountsAreRefused());
    }
    operator const TestFolder&() const { return folder(); }
    const TestFolder& folder() const
    {
        return m_mounted ? static_cast<const TestFolder&>(*m_mounted) : *m_plain;
    }

private:
    // Each kept as itself, so that each goes as itself: a mount is unmounted.
    std::optional<ScratchFolder> m_mounted;
    std::optional<TestFolder> m_plain;
};

// The two ends of a move that must copy: the source in the temporary folder,
// the destination on another file system. Skip with
// SKIP_UNLESS_ANOTHER_FILE_SYSTEM first.
struct FoldersOnTwoFileSystems {
    const TestFolder source;
    const OtherFileSystemFolder other;
    const TestFolder& destination = other;
};

#define SKIP_UNLESS_ANOTHER_FILE_SYSTEM()                                                          \
    do {                                                                                           \
        if (!whyMountsAreRefused().isEmpty() && otherFileSystemParent().isEmpty())                 \
            QSKIP(qPrintable(QStringLiteral("no other writable file system here, and ") +          \
                             whyMountsAreRefused()));                                              \
    } while (false)

// Skips before the test makes anything.
#define SKIP_UNLESS_MOUNTS_WORK()                                                                  \
    do {                                                                                           \
        if (!whyMountsAreRefused().isEmpty())                                                      \
            QSKIP(qPrintable(QStringLiteral("no scratch file system here: ") +                     \
                             whyMountsAreRefused()));                                              \
    } while (false)
