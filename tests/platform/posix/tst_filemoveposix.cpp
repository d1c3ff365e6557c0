#include "ScratchMount.h"
#include "TestFolder.h"
#include "platform/ErrorText.h"
#include "platform/FileMove.h"
#include "platform/FolderTree.h"
#include "platform/MoveSteps.h"
#include "platform/OpenFiles.h"
#include "platform/posix/FileAttributes.h"
#include "platform/posix/UniqueFd.h"
#include "posix/AclValue.h"
#include "posix/FileStatusOf.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

// The move across file systems, onto another writable one: its owner, modes,
// times, attributes and holes, and what it refuses to move.

namespace {

const QByteArray page("<html>page\r\n</html>");

// A FUSE view of one folder mounted on another, by bindfs, whose server
// runs until the view is unmounted.
#define SKIP_UNLESS_FUSE_VIEW(backing, view)                                                       \
    do {                                                                                           \
        if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty())                    \
            QSKIP("no bindfs here");                                                               \
        if (QProcess::execute(QStringLiteral("bindfs"), {(backing).path(), (view).path()}) != 0)   \
            QSKIP("bindfs cannot mount here");                                                     \
    } while (false)

auto unmountOnExit(const TestFolder& view)
{
    return qScopeGuard([&view] { ::umount2(encodeFileName(view.path()).constData(), MNT_DETACH); });
}
const QByteArray theirs("someone else's file");

// A file's extended attribute, or "<none>" and why.
QByteArray attributeOf(const QString& path, const char* name)
{
    QByteArray value(65536, '\0');
    const ssize_t size =
        ::getxattr(encodeFileName(path).constData(), name, value.data(), size_t(value.size()));
    if (size < 0)
        return "<none: " + QByteArray(std::strerror(errno)) + '>';
    value.resize(size);
    return value;
}

bool setAttribute(const QString& path, const char* name, const QByteArray& value)
{
    return ::setxattr(encodeFileName(path).constData(), name, value.constData(),
                      size_t(value.size()), 0) == 0;
}

// A user and a group the tests name in ACLs, which need not exist.
constexpr int someUser = 4321;
constexpr int someGroup = 4322;

// Gives the folder at to the stamp of the folder at from, each held.
std::error_code applyStampOf(const QString& from, const QString& to)
{
    const HeldTree source(from);
    const std::optional<FolderStamp> stamp = source.stampOf(QString());
    if (!stamp)
        return std::make_error_code(std::errc::io_error);
    return HeldTree(to).applyStamp(QString(), *stamp, source);
}

} // namespace

Q_DECLARE_METATYPE(MoveStep)

class TestFileMovePosix : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void movesAFileAcrossFileSystems();
    void noOneElseWritesTheCopyWhileItIsMade_data();
    void noOneElseWritesTheCopyWhileItIsMade();
    void refusesAcrossFileSystemsWhenTheTargetExists();
    void refusesAFolderAcrossFileSystems();
    void refusesAFifoAcrossFileSystems();
    void keepsTheOwnerOrDropsSetIdBits_data();
    void keepsTheOwnerOrDropsSetIdBits();
    void refusesALinkAcrossFileSystems();
    void keepsUserAttributesAcrossFileSystems();
    void keepsHolesAcrossFileSystems();
    void keepsEveryAttributeAcrossFileSystems_data();
    void keepsEveryAttributeAcrossFileSystems();
    void givesTheCopyNoAclItsFolderWouldAdd_data();
    void givesTheCopyNoAclItsFolderWouldAdd();
    void tellsWhatATargetRefusesAndWidensNoRights_data();
    void tellsWhatATargetRefusesAndWidensNoRights();
    void leavesAFreshPageOnAFuseFileSystem_data();
    void leavesAFreshPageOnAFuseFileSystem();
    void movesOntoAFuseFileSystem();
    void givesThePageUpToAWriter_data();
    void givesThePageUpToAWriter();
    void aWriterWaitsForNoSync();
    void aWriteAfterTheReleaseShowsInTheChangeTime();
    void aGroupLetsAWriterInWithoutWaitingForTheOthers();
    void aGroupFitsTheLimitOnOpenFiles();
    void twoOpenGroupsFitTheLimitOnOpenFiles();

private:
    static void keepsAFoldersOwnerOrDropsItsSetUserBit(bool ownerCanBeKept);
};

void TestFileMovePosix::initTestCase()
{
    whyMountsAreRefused(); // before anything runs, so that mounts stay private
}

void TestFileMovePosix::movesAFileAcrossFileSystems()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const FoldersOnTwoFileSystems folders;
    const TestFolder &source = folders.source, &destination = folders.destination;
    source.write(QStringLiteral("a.htm"), page);
    const QString from = source.path(QStringLiteral("a.htm"));
    const struct timespec times[2] = {{1000000000, 5}, {1200000000, 123456789}};
    QVERIFY(setModeAndTimes(from, 0640, times));

    const QString to = destination.path(QStringLiteral("12345.htm"));
    QVERIFY(!moveFile(from, to));
    QVERIFY(!source.exists(QStringLiteral("a.htm")));
    QCOMPARE(destination.contents(QStringLiteral("12345.htm")), page);
    const struct stat moved = statusOf(to);
    QCOMPARE(moved.st_mode & 07777, mode_t(0640));
    QCOMPARE(moved.st_mtim.tv_sec, times[1].tv_sec);
    QCOMPARE(moved.st_mtim.tv_nsec, times[1].tv_nsec);
    QCOMPARE(
        QDir(destination.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("12345.htm")});
}

void TestFileMovePosix::noOneElseWritesTheCopyWhileItIsMade_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("writable by all") << 0666;
    QTest::newRow("writable by its group, set-user") << 04775;
    QTest::newRow("read-only") << 0444;
}

// Made with no umask to narrow it, the working copy lets no other user
// write into it while its bytes are written and fingerprinted; it ends with
// the page's mode.
void TestFileMovePosix::noOneElseWritesTheCopyWhileItIsMade()
{
    QFETCH(int, mode);
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const FoldersOnTwoFileSystems folders;
    folders.source.write(QStringLiteral("a.htm"), page);
    const QString from = folders.source.path(QStringLiteral("a.htm"));
    QVERIFY(::chmod(encodeFileName(from).constData(), mode_t(mode)) == 0);
    const mode_t umaskBefore = ::umask(0);
    const auto restore = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    std::optional<mode_t> working;
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::WriteCopy && !working)
            for (const QString& name :
                 QDir(folders.destination.path()).entryList(QDir::Files | QDir::Hidden))
                working = statusOf(folders.destination.path(name)).st_mode & 07777;
        return std::error_code();
    });
    const QString to = folders.destination.path(QStringLiteral("1.htm"));
    QVERIFY(!moveFile(from, to));
    QVERIFY(working);
    QCOMPARE(*working & 07022, mode_t(0));
    QCOMPARE(statusOf(to).st_mode & 07777, mode_t(mode));
}

void TestFileMovePosix::refusesAcrossFileSystemsWhenTheTargetExists()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const FoldersOnTwoFileSystems folders;
    const TestFolder &source = folders.source, &destination = folders.destination;
    source.write(QStringLiteral("a.htm"), page);
    destination.write(QStringLiteral("1.htm"), theirs);
    QVERIFY(
        moveFile(source.path(QStringLiteral("a.htm")), destination.path(QStringLiteral("1.htm"))));
    QCOMPARE(source.contents(QStringLiteral("a.htm")), page);
    QCOMPARE(destination.contents(QStringLiteral("1.htm")), theirs);
    QCOMPARE(
        QDir(destination.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("1.htm")});
}

void TestFileMovePosix::refusesAFolderAcrossFileSystems()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const FoldersOnTwoFileSystems folders;
    const TestFolder &source = folders.source, &destination = folders.destination;
    source.makeFolder(QStringLiteral("pics.html"));
    // The caller moves it as a tree then: no failure to warn of.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QVERIFY(moveFile(source.path(QStringLiteral("pics.html")),
                     destination.path(QStringLiteral("p"))) == std::errc::cross_device_link);
    QVERIFY(source.exists(QStringLiteral("pics.html")));
    QVERIFY(!destination.exists(QStringLiteral("p")));
}

// A fifo reads as empty: across file systems it would become an empty file.
void TestFileMovePosix::refusesAFifoAcrossFileSystems()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const FoldersOnTwoFileSystems folders;
    const TestFolder &source = folders.source, &destination = folders.destination;
    const QString from = source.path(QStringLiteral("pipe.htm"));
    QVERIFY(::mkfifo(encodeFileName(from).constData(), 0644) == 0);
    QVERIFY(moveFile(from, destination.path(QStringLiteral("p.htm"))));
    QVERIFY(S_ISFIFO(statusOf(from).st_mode));
    QVERIFY(QDir(destination.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .isEmpty());
}

void TestFileMovePosix::keepsTheOwnerOrDropsSetIdBits_data()
{
    QTest::addColumn<bool>("ownerCanBeKept");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<mode_t>("keptMode");
    QTest::newRow("as root the owner stays") << true << false << mode_t(06755);
    QTest::newRow("where it cannot, the set-user and set-group bits go")
        << false << false << mode_t(0755);
    QTest::newRow("a folder: as root the owner stays, and both bits")
        << true << true << mode_t(06755);
    // The set-group bit of a folder only gives what is made in it the
    // folder's group, whoever owns it.
    QTest::newRow("a folder where it cannot: the set-user bit goes, the set-group bit stays")
        << false << true << mode_t(02755);
}

// A folder is given what a page's move keeps, from the folder held at the
// source, as a companion folder's move onto another file system gives each
// of its folders; where its owner cannot be kept, the target refuses every
// change of owner (a bindfs view that denies them).
void TestFileMovePosix::keepsAFoldersOwnerOrDropsItsSetUserBit(bool ownerCanBeKept)
{
    const TestFolder source;
    const ScratchFolder backing;
    const TestFolder view;
    const QString from = source.path(QStringLiteral("a_files"));
    source.makeFolder(QStringLiteral("a_files"));
    const QByteArray encoded = encodeFileName(from);
    QVERIFY(::chown(encoded.constData(), someUser, someGroup) == 0);
    QVERIFY(::chmod(encoded.constData(), 06755) == 0);
    const TestFolder* destination = &backing;
    if (!ownerCanBeKept) {
        if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty())
            QSKIP("no bindfs here");
        if (QProcess::execute(QStringLiteral("bindfs"),
                              {QStringLiteral("--chown-deny"), backing.path(), view.path()}) != 0)
            QSKIP("bindfs cannot mount here");
        destination = &view;
    }
    const auto unmount = unmountOnExit(view);
    QVERIFY(makeNewFolder(destination->path(QStringLiteral("1_files"))) == std::error_code());

    const HeldTree held(from);
    const HeldTree made(destination->path(QStringLiteral("1_files")));
    const std::optional<FolderStamp> stamp = held.stampOf(QString());
    QVERIFY(stamp.has_value());
    QCOMPARE(made.applyStamp(QString(), *stamp, held), std::error_code());
    const struct stat kept = statusOf(destination->path(QStringLiteral("1_files")));
    QCOMPARE(kept.st_uid, ownerCanBeKept ? uid_t(someUser) : ::geteuid());
    QCOMPARE(kept.st_gid, ownerCanBeKept ? gid_t(someGroup) : ::getegid());
    QCOMPARE(kept.st_mode & 07777, ownerCanBeKept ? mode_t(06755) : mode_t(02755));
}

void TestFileMovePosix::keepsTheOwnerOrDropsSetIdBits()
{
    QFETCH(bool, ownerCanBeKept);
    QFETCH(bool, isFolder);
    QFETCH(mode_t, keptMode);
    SKIP_UNLESS_MOUNTS_WORK(); // root, who can give a file away
    if (isFolder) {
        keepsAFoldersOwnerOrDropsItsSetUserBit(ownerCanBeKept);
        return;
    }
    const TestFolder source;
    const ScratchFolder destination;
    source.write(QStringLiteral("a.htm"), page);
    const QByteArray from = encodeFileName(source.path(QStringLiteral("a.htm")));
    const uid_t someoneElse = 4321;
    QVERIFY(::chown(from.constData(), someoneElse, someoneElse) == 0);
    QVERIFY(::chmod(from.constData(), 06755) == 0);
    const MoveStepFaults faults([ownerCanBeKept](MoveStep step, const NewNamePaths&) {
        return step == MoveStep::KeepOwner && !ownerCanBeKept
                   ? std::make_error_code(std::errc::operation_not_permitted)
                   : std::error_code();
    });

    const QString to = destination.path(QStringLiteral("1.htm"));
    QVERIFY(!moveFile(source.path(QStringLiteral("a.htm")), to));
    const struct stat moved = statusOf(to);
    QCOMPARE(moved.st_uid, ownerCanBeKept ? someoneElse : ::geteuid());
    QCOMPARE(moved.st_gid, ownerCanBeKept ? someoneElse : ::getegid());
    QCOMPARE(moved.st_mode & 07777, keptMode);
    QCOMPARE(TestFolder::read(to), page);
}

// A link stands for another file; moving it across would move that file's
// bytes under the link's name.
void TestFileMovePosix::refusesALinkAcrossFileSystems()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const FoldersOnTwoFileSystems folders;
    const TestFolder &source = folders.source, &destination = folders.destination;
    source.write(QStringLiteral("a.htm"), page);
    QVERIFY(::symlink("a.htm",
                      encodeFileName(source.path(QStringLiteral("link.htm"))).constData()) == 0);
    const QString from = source.path(QStringLiteral("link.htm"));
    const QString to = destination.path(QStringLiteral("1.htm"));
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("Moving %1 to %2 failed: cannot open the "
                                  "source: %3")
                       .arg(from, to, errorText(std::error_code(ELOOP, std::system_category())))));
    QVERIFY(moveFile(from, to));
    QVERIFY(S_ISLNK(statusOf(from).st_mode));
    QCOMPARE(source.contents(QStringLiteral("a.htm")), page);
    QVERIFY(QDir(destination.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .isEmpty());
}

// Browsers note a saved page's address in one; the system's own stay behind.
void TestFileMovePosix::keepsUserAttributesAcrossFileSystems()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const FoldersOnTwoFileSystems folders;
    const TestFolder &source = folders.source, &destination = folders.destination;
    source.write(QStringLiteral("a.htm"), page);
    const QByteArray from = encodeFileName(source.path(QStringLiteral("a.htm")));
    const QByteArray address("https://forum.example/7");
    const QByteArray big(3000, 'x'); // longer than a first guess at its size might be
    if (::setxattr(from.constData(), "user.xdg.origin.url", address.constData(),
                   size_t(address.size()), 0) != 0 ||
        ::setxattr(from.constData(), "user.big", big.constData(), size_t(big.size()), 0) != 0)
        QSKIP(qPrintable(QStringLiteral("no user attributes here: ") + systemMessage()));

    const QString to = destination.path(QStringLiteral("1.htm"));
    QVERIFY(!moveFile(source.path(QStringLiteral("a.htm")), to));
    const QByteArray target = encodeFileName(to);
    QByteArray value(4096, '\0');
    const auto attribute = [&](const char* name) {
        const ssize_t size =
            ::getxattr(target.constData(), name, value.data(), size_t(value.size()));
        return size < 0 ? QByteArray("<none>") : value.left(size);
    };
    QCOMPARE(attribute("user.xdg.origin.url"), address);
    QCOMPARE(attribute("user.big"), big);
    QCOMPARE(TestFolder::read(to), page);
}

// A page with a few bytes of text in a large hole is moved as such, not as
// the zeros the hole reads as.
void TestFileMovePosix::keepsHolesAcrossFileSystems()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const FoldersOnTwoFileSystems folders;
    const TestFolder &source = folders.source, &destination = folders.destination;
    const QString from = source.path(QStringLiteral("a.htm"));
    constexpr off_t length = off_t(256) << 20;
    constexpr off_t middle = off_t(100) << 20;
    {
        const UniqueFd file(::open(encodeFileName(from).constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        QVERIFY(file.isOpen());
        QCOMPARE(::pwrite(file.get(), page.constData(), size_t(page.size()), 0), page.size());
        QCOMPARE(::pwrite(file.get(), page.constData(), size_t(page.size()), middle), page.size());
        QVERIFY(::ftruncate(file.get(), length) == 0);
    }
    if (statusOf(from).st_blocks * 512 >= length / 2)
        QSKIP("the temporary folder's file system keeps no holes");

    const QString to = destination.path(QStringLiteral("1.htm"));
    QVERIFY(!moveFile(from, to));
    const struct stat moved = statusOf(to);
    QCOMPARE(moved.st_size, length);
    QVERIFY2(moved.st_blocks * 512 < (off_t(4) << 20),
             qPrintable(QString::number(moved.st_blocks * 512) + QStringLiteral(" bytes on disk")));
    QByteArray expected(length, '\0');
    expected.replace(0, page.size(), page);
    expected.replace(middle, page.size(), page);
    QVERIFY(TestFolder::read(to) == expected);
}

void TestFileMovePosix::keepsEveryAttributeAcrossFileSystems_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<mode_t>("mode");
    // Rights narrower for the owning group (r--) than the mask (rw-), which
    // the mode's group bits show.
    const QByteArray acl =
        aclValue({{'u', 6}, {'u', 6, someUser}, {'g', 4}, {'g', 2, someGroup}, {'m', 6}, {'o', 0}});
    QTest::newRow("an ACL whose mask is wider than the owning group's rights")
        << QByteArray("system.posix_acl_access") << acl << false << mode_t(0660);
    QTest::newRow("a user's attribute")
        << QByteArray("user.xdg.origin.url") << QByteArray("https://forum.example/7") << false
        << mode_t(0644);
    QTest::newRow("a security attribute, as root")
        << QByteArray("security.veltrani") << QByteArray("label") << false << mode_t(0644);
    QTest::newRow("a trusted attribute, as root")
        << QByteArray("trusted.veltrani") << QByteArray(3000, 'x') << false << mode_t(0644);
    const QByteArray folderAcl =
        aclValue({{'u', 7}, {'u', 7, someUser}, {'g', 5}, {'m', 7}, {'o', 0}});
    QTest::newRow("a folder's ACL")
        << QByteArray("system.posix_acl_access") << folderAcl << true << mode_t(0770);
    QTest::newRow("a folder's default ACL, for the files made in it")
        << QByteArray("system.posix_acl_default") << folderAcl << true << mode_t(0750);
}

// As mv keeps them. A folder is given its own as a companion folder's move
// onto another file system gives each of its folders.
void TestFileMovePosix::keepsEveryAttributeAcrossFileSystems()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(bool, isFolder);
    QFETCH(mode_t, mode);
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const TestFolder source;
    const OtherFileSystemFolder other;
    const TestFolder& destination = other;
    const QString from = source.path(QStringLiteral("a.htm"));
    const QString to = destination.path(QStringLiteral("1.htm"));
    if (isFolder) {
        source.makeFolder(QStringLiteral("a.htm"));
        destination.makeFolder(QStringLiteral("1.htm"));
    } else {
        source.write(QStringLiteral("a.htm"), page);
    }
    QVERIFY(::chmod(encodeFileName(from).constData(), mode) == 0);
    if (!setAttribute(from, name.constData(), value))
        QSKIP(qPrintable(QStringLiteral("the temporary folder's file system takes no ") +
                         QString::fromLatin1(name) + QStringLiteral(": ") + systemMessage()));
    QCOMPARE(statusOf(from).st_mode & 07777, mode);

    if (isFolder) {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QCOMPARE(applyStampOf(from, to), std::error_code());
    } else {
        QVERIFY(!moveFile(from, to));
        QCOMPARE(TestFolder::read(to), page);
    }
    QCOMPARE(attributeOf(to, name.constData()), value);
    QCOMPARE(statusOf(to).st_mode & 07777, mode);
}

void TestFileMovePosix::givesTheCopyNoAclItsFolderWouldAdd_data()
{
    QTest::addColumn<bool>("isFolder");
    QTest::newRow("a page") << false;
    QTest::newRow("a folder, which would pass the default on too") << true;
}

// A folder's default ACL gives everything made in it an ACL; the copy of a
// page that had none must not be read by the users that ACL names.
void TestFileMovePosix::givesTheCopyNoAclItsFolderWouldAdd()
{
    QFETCH(bool, isFolder);
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const TestFolder source;
    const OtherFileSystemFolder other;
    const TestFolder& destination = other;
    const QString from = source.path(QStringLiteral("a.htm"));
    const QString to = destination.path(QStringLiteral("1.htm"));
    if (!setAttribute(destination.path(), "system.posix_acl_default",
                      aclValue({{'u', 7}, {'u', 7, someUser}, {'g', 5}, {'m', 7}, {'o', 0}})))
        QSKIP(qPrintable(QStringLiteral("no ACLs on the other file system: ") + systemMessage()));
    if (isFolder) {
        source.makeFolder(QStringLiteral("a.htm"));
        destination.makeFolder(QStringLiteral("1.htm"));
        QVERIFY(::chmod(encodeFileName(from).constData(), 0750) == 0);
        QVERIFY(attributeOf(to, "system.posix_acl_default").startsWith('\2')); // inherited
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QCOMPARE(applyStampOf(from, to), std::error_code());
    } else {
        source.write(QStringLiteral("a.htm"), page);
        QVERIFY(::chmod(encodeFileName(from).constData(), 0750) == 0);
        QVERIFY(!moveFile(from, to));
        QCOMPARE(TestFolder::read(to), page);
    }
    const QByteArray none = "<none: " + QByteArray(std::strerror(ENODATA)) + '>';
    QCOMPARE(attributeOf(to, "system.posix_acl_access"), none);
    QCOMPARE(attributeOf(to, "system.posix_acl_default"), none);
    QCOMPARE(statusOf(to).st_mode & 07777, mode_t(0750));
}

void TestFileMovePosix::tellsWhatATargetRefusesAndWidensNoRights_data()
{
    QTest::addColumn<bool>("isFolder");
    QTest::newRow("a page") << false;
    QTest::newRow("a folder") << true;
}

// A file system without extended attributes takes neither the ACL nor the
// user's attribute: each is told, the page moves (a folder gets its stamp),
// and the owning group gets its own rights (r-x), not the mask's (rwx).
void TestFileMovePosix::tellsWhatATargetRefusesAndWidensNoRights()
{
    QFETCH(bool, isFolder);
    SKIP_UNLESS_MOUNTS_WORK();
    const TestFolder source;
    const TestFolder destination;
    const ScratchMount ramfs = ScratchMount::ramfs(destination.path());
    SKIP_UNLESS_MOUNTED(ramfs);
    const QString from = source.path(QStringLiteral("a.htm"));
    const QString to = destination.path(QStringLiteral("1.htm"));
    if (isFolder) {
        source.makeFolder(QStringLiteral("a.htm"));
        QVERIFY(makeNewFolder(to) == std::error_code());
    } else {
        source.write(QStringLiteral("a.htm"), page);
    }
    QVERIFY(::chmod(encodeFileName(from).constData(), 0775) == 0);
    if (!setAttribute(from, "system.posix_acl_access",
                      aclValue({{'u', 7}, {'u', 7, someUser}, {'g', 5}, {'m', 7}, {'o', 5}})) ||
        !setAttribute(from, "user.xdg.origin.url", "https://forum.example/7"))
        QSKIP(qPrintable(QStringLiteral("no ACLs or user attributes here: ") + systemMessage()));
    QCOMPARE(statusOf(from).st_mode & 07777, mode_t(0775));

    const QString refused =
        isFolder ? QStringLiteral("Moving the folder %2: cannot keep the extended attributes: "
                                  "%3; the folder goes without %4")
                 : QStringLiteral("Moving %1 to %2: cannot keep the extended attributes: "
                                  "%3; the copy goes without %4");
    const QString unsupported = errorText(std::error_code(EOPNOTSUPP, std::system_category()));
    for (const char* name : {"system.posix_acl_access", "user.xdg.origin.url"})
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QString(refused)
                                            .replace(QStringLiteral("%1"), from)
                                            .arg(to, unsupported, QLatin1String(name))));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    if (isFolder) {
        QCOMPARE(applyStampOf(from, to), std::error_code());
    } else {
        QVERIFY(!moveFile(from, to));
        QCOMPARE(TestFolder::read(to), page);
        QVERIFY(!source.exists(QStringLiteral("a.htm")));
    }
    QCOMPARE(statusOf(to).st_mode & 07777, mode_t(0755));
}

void TestFileMovePosix::leavesAFreshPageOnAFuseFileSystem_data()
{
    QTest::addColumn<int>("age");           // seconds since the page was written
    QTest::addColumn<bool>("mountedAlone"); // on a page of a plain folder
    QTest::addColumn<bool>("overlay");      // an overlay's merged folder, not a FUSE view
    QTest::addColumn<bool>("movesIt");
    QTest::newRow("written just now") << 0 << false << false << false;
    QTest::newRow("written an hour ago") << 3600 << false << false << true;
    QTest::newRow("written just now, mounted alone in a plain folder")
        << 0 << true << false << false;
    QTest::newRow("overlay: written just now") << 0 << false << true << false;
    QTest::newRow("overlay: written an hour ago") << 3600 << false << true << true;
}

// A FUSE file system grants leases, but a program that writes the page
// through the folder behind it never breaks them: there a page written
// moments ago may still be being written, and it stays. An overlay's page
// is written unseen the same way, through its upper or lower folder.
void TestFileMovePosix::leavesAFreshPageOnAFuseFileSystem()
{
    QFETCH(int, age);
    QFETCH(bool, mountedAlone);
    QFETCH(bool, overlay);
    QFETCH(bool, movesIt);
    SKIP_UNLESS_MOUNTS_WORK();
    const TestFolder backing, view, plain, upper;
    // Written before an overlay is mounted on it, as overlays want.
    backing.write(QStringLiteral("a.htm"), page);
    const time_t written = ::time(nullptr) - age;
    const struct timespec times[2] = {{written, 0}, {written, 0}};
    QVERIFY(::utimensat(AT_FDCWD, encodeFileName(backing.path(QStringLiteral("a.htm"))).constData(),
                        times, 0) == 0);
    std::optional<ScratchMount> overlayMount;
    if (overlay) {
        upper.makeFolder(QStringLiteral("upper"));
        upper.makeFolder(QStringLiteral("work"));
        overlayMount.emplace(ScratchMount::overlay(view.path(), backing.path(),
                                                   upper.path(QStringLiteral("upper")),
                                                   upper.path(QStringLiteral("work"))));
        SKIP_UNLESS_MOUNTED(*overlayMount);
    } else {
        SKIP_UNLESS_FUSE_VIEW(backing, view);
    }
    const auto unmount = unmountOnExit(view);
    const OtherFileSystemFolder other;
    const TestFolder& destination = other;
    QString from = view.path(QStringLiteral("a.htm"));
    // Its folder's file system is not the page's.
    const auto unmountPage = qScopeGuard([&] {
        ::umount2(encodeFileName(plain.path(QStringLiteral("a.htm"))).constData(), MNT_DETACH);
    });
    if (mountedAlone) {
        plain.write(QStringLiteral("a.htm"), QByteArray());
        QVERIFY(::mount(encodeFileName(from).constData(),
                        encodeFileName(plain.path(QStringLiteral("a.htm"))).constData(), nullptr,
                        MS_BIND, nullptr) == 0);
        from = plain.path(QStringLiteral("a.htm"));
    }
    const QString to = destination.path(QStringLiteral("1.htm"));
    const std::error_code expected =
        movesIt ? std::error_code() : std::error_code(MoveError::SourceMayBeWritten);
    if (!movesIt)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Moving %1 to %2 failed: cannot lease the "
                                                       "source: %3")
                                            .arg(from, to, errorText(expected))));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QCOMPARE(moveFile(from, to), expected);
    // An overlay's lower folder keeps the page; the overlay hides it.
    QCOMPARE((overlay ? view : backing).contents(QStringLiteral("a.htm")),
             movesIt ? QByteArrayLiteral("<missing>") : page);
    QCOMPARE(destination.contents(QStringLiteral("1.htm")),
             movesIt ? page : QByteArrayLiteral("<missing>"));
}

// Onto a FUSE file system each copy is synced on its own, since the group's
// one sync of the file system never reaches its server: a group of pages
// arrives whole.
void TestFileMovePosix::movesOntoAFuseFileSystem()
{
    SKIP_UNLESS_MOUNTS_WORK();
    const TestFolder source, backing, view;
    SKIP_UNLESS_FUSE_VIEW(backing, view);
    const auto unmount = unmountOnExit(view);
    const QStringList names{QStringLiteral("a.htm"), QStringLiteral("b.htm")};
    MoveGroup group;
    for (const QString& name : names) {
        source.write(name, page + name.toLatin1());
        group.add(source.path(name), view.path(name));
    }
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QCOMPARE(group.commit(), std::vector<std::error_code>(names.size()));
    for (const QString& name : names) {
        QCOMPARE(backing.contents(name), page + name.toLatin1());
        QVERIFY(!source.exists(name));
    }
}

void TestFileMovePosix::givesThePageUpToAWriter_data()
{
    QTest::addColumn<MoveStep>("opened"); // before which step the writer opens the page
    QTest::addColumn<MoveStep>("failed"); // the step the move gives up at
    QTest::addColumn<bool>("copyStays");  // the copy in place, once the page has changed
    QTest::newRow("while it is copied") << MoveStep::WriteCopy << MoveStep::WriteCopy << false;
    QTest::newRow("before it is claimed") << MoveStep::ClaimSource << MoveStep::CheckClaim << true;
}

// Another program opens the page for writing while a move holds its lease:
// the move gives the page up, the program gets in and writes, and the page
// stands whole under its name with what the program added. How long the
// program waits is bench_writer_wait's figure.
void TestFileMovePosix::givesThePageUpToAWriter()
{
    QFETCH(MoveStep, opened);
    QFETCH(MoveStep, failed);
    QFETCH(bool, copyStays);
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const TestFolder source;
    const OtherFileSystemFolder other;
    const TestFolder& destination = other;
    QByteArray big(6 << 20, Qt::Uninitialized); // several blocks, no holes
    for (qsizetype at = 0; at < big.size(); ++at)
        big[at] = char('a' + at % 23);
    source.write(QStringLiteral("a.htm"), big);
    const QString from = source.path(QStringLiteral("a.htm"));
    const QString to = destination.path(QStringLiteral("1.htm"));
    {
        const UniqueFd probe(::open(encodeFileName(from).constData(), O_RDONLY | O_CLOEXEC));
        if (::fcntl(probe.get(), F_SETLEASE, F_RDLCK) != 0)
            QSKIP("the temporary folder's file system gives no leases");
    }
    const QByteArray more("<p>one more message</p>\r\n");
    std::atomic<bool> wrote = false;
    std::thread writer;
    int occurrence = 0;
    bool inBeforeUndoing = false;
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        // The lease is let go as soon as the move gives up, not once it has
        // undone everything; otherwise the writer waits for the system to
        // break the lease, most of a minute.
        if ((step == MoveStep::DiscardCopy || step == MoveStep::WithdrawCopy) &&
            writer.joinable()) {
            QDeadlineTimer deadline(5000);
            while (!wrote && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            inBeforeUndoing = wrote;
        }
        if (step != opened || ++occurrence != (step == MoveStep::WriteCopy ? 3 : 1))
            return std::error_code();
        const QByteArray path = encodeFileName(from);
        // Not waiting itself, this open starts the lease's break at once.
        if (UniqueFd(::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)).isOpen() ||
            errno != EWOULDBLOCK)
            qFatal("the page opened for writing under the move's lease");
        // The very file, whatever its name by the time the writer gets in.
        UniqueFd found(::open(path.constData(), O_PATH | O_CLOEXEC));
        writer = std::thread([&more, &wrote, found = std::move(found)] {
            const QByteArray again = "/proc/self/fd/" + QByteArray::number(found.get());
            const UniqueFd page(::open(again.constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
            wrote = page.isOpen() &&
                    ::write(page.get(), more.constData(), size_t(more.size())) == more.size();
        });
        return std::error_code();
    });
    if (copyStays)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "cannot withdraw the copy: another program")));
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("Moving %1 to %2 failed: cannot %3: %4")
                       .arg(from, to, QLatin1String(describe(failed)),
                            QString::fromStdString(
                                std::error_code(MoveError::SourceOpenedForWriting).message()))));
    const std::error_code error = moveFile(from, to);
    QVERIFY(writer.joinable());
    writer.join();
    QCOMPARE(error, std::error_code(MoveError::SourceOpenedForWriting));
    QVERIFY(wrote);
    QVERIFY(inBeforeUndoing);
    QCOMPARE(source.contents(QStringLiteral("a.htm")), big + more);
    QCOMPARE(QDir(source.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("a.htm")});
    QCOMPARE(QDir(destination.path()).entryList(QDir::Files | QDir::Hidden),
             copyStays ? QStringList{QStringLiteral("1.htm")} : QStringList());
    if (copyStays)
        QCOMPARE(destination.contents(QStringLiteral("1.htm")), big);
}

// In a group, a writer who opens one page while the move works on another
// gets in before the move goes on to the next page: the page is given up,
// the others move.
// While the copy is made durable the move holds no lease: a program that
// opens the page then gets in at once, however slow the disk, and the move
// sees what it wrote in the bytes and gives the page up.
void TestFileMovePosix::aWriterWaitsForNoSync()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const TestFolder source;
    const OtherFileSystemFolder other;
    const TestFolder& destination = other;
    const QByteArray page(3 << 20, 'p');
    source.write(QStringLiteral("a.htm"), page);
    const QString from = source.path(QStringLiteral("a.htm"));
    const QString to = destination.path(QStringLiteral("1.htm"));
    const QByteArray more("<p>one more message</p>\r\n");
    std::optional<bool> inAtOnce;
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        if (step != MoveStep::SyncCopy || inAtOnce)
            return std::error_code();
        const UniqueFd writer(
            ::open(encodeFileName(from).constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC));
        inAtOnce = writer.isOpen() &&
                   ::write(writer.get(), more.constData(), size_t(more.size())) == more.size();
        return std::error_code();
    });
    const QString kept =
        QString::fromStdString(std::error_code(MoveError::SourceReplacedCopyInPlace).message());
    const QString moving = QStringLiteral("Moving %1 to %2").arg(from, to);
    const QString check = QLatin1String(describe(MoveStep::CheckSourceUnchanged));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("%1: cannot %2: %3; %4 holds "
                                                                 "what the file held when it was "
                                                                 "copied")
                                                      .arg(moving, check, kept, to)));
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("%1 failed: cannot %2: %3").arg(moving, check, kept)));
    QCOMPARE(moveFile(from, to), std::error_code(MoveError::SourceReplacedCopyInPlace));
    QCOMPARE(inAtOnce, std::optional(true));
    QCOMPARE(source.contents(QStringLiteral("a.htm")), page + more);
    // The page as it was copied, which the source no longer holds.
    QCOMPARE(QDir(destination.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("1.htm")});
    QCOMPARE(destination.contents(QStringLiteral("1.htm")), page);
}

// A page goes without its bytes read again as long as its change time says
// no program wrote it since its lease was let go for the syncs: a write in
// place, which keeps its length, still shows.
void TestFileMovePosix::aWriteAfterTheReleaseShowsInTheChangeTime()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const TestFolder source;
    const OtherFileSystemFolder other;
    const TestFolder& destination = other;
    const QByteArray page("<html>an old page</html>\r\n");
    const QByteArray written("<HTML>");
    struct Case {
        MoveStep writeBefore;
        QString name;
    };
    const std::vector<Case> cases{{MoveStep::SyncCopy, QStringLiteral("synced.htm")},
                                  {MoveStep::SyncTarget, QStringLiteral("placed.htm")}};
    for (const Case& each : cases)
        source.write(each.name, page);
    // Past the coarsest granule of change times, two seconds, so that the
    // change time is what tells.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    for (const Case& each : cases) {
        const QString from = source.path(each.name);
        const QString to = destination.path(each.name);
        bool wrote = false;
        const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
            if (step == each.writeBefore && !wrote) {
                const UniqueFd writer(
                    ::open(encodeFileName(from).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
                wrote = writer.isOpen() && ::pwrite(writer.get(), written.constData(),
                                                    size_t(written.size()), 0) == written.size();
            }
            return std::error_code();
        });
        // The copy stays, in place or put there: the page as it was copied is
        // no longer at the source.
        for (int warning = 0; warning < 2; ++warning)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Moving ")));
        QVERIFY(moveFile(from, to));
        QVERIFY(wrote);
        QCOMPARE(source.contents(each.name), written + page.mid(written.size()));
        QCOMPARE(destination.contents(each.name), page);
    }
}

void TestFileMovePosix::aGroupLetsAWriterInWithoutWaitingForTheOthers()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const TestFolder source;
    const OtherFileSystemFolder other;
    const TestFolder& destination = other;
    QStringList from;
    QStringList to;
    for (const char* name : {"a", "b", "c"}) {
        const QString file = QLatin1String(name) + QStringLiteral(".htm");
        source.write(file, "<html>page " + QByteArray(name) + "</html>");
        from << source.path(file);
        to << destination.path(QLatin1String(name) + QStringLiteral("1.htm"));
    }
    {
        const UniqueFd probe(::open(encodeFileName(from[0]).constData(), O_RDONLY | O_CLOEXEC));
        if (::fcntl(probe.get(), F_SETLEASE, F_RDLCK) != 0)
            QSKIP("the temporary folder's file system gives no leases");
    }
    const QByteArray more("<p>one more message</p>");
    std::atomic<bool> wrote = false;
    std::thread writer;
    std::optional<bool> inBeforeTheNextPage;
    int opened = 0;
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        if (step != MoveStep::OpenSource)
            return std::error_code();
        ++opened;
        if (opened == 2) { // the second page's move: the writer comes for the first
            writer = std::thread([&] {
                const UniqueFd page(
                    ::open(encodeFileName(from[0]).constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
                wrote = page.isOpen() &&
                        ::write(page.get(), more.constData(), size_t(more.size())) == more.size();
            });
            // The open has reached the lease once the lease shows it broken.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else if (opened == 3) {
            QDeadlineTimer deadline(2000);
            while (!wrote && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            inBeforeTheNextPage = bool(wrote);
        }
        return std::error_code();
    });
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("Moving %1 to %2 failed: cannot %3: %4")
                       .arg(from[0], to[0], QLatin1String(describe(MoveStep::CheckSourceUnchanged)),
                            QString::fromStdString(
                                std::error_code(MoveError::SourceOpenedForWriting).message()))));
    MoveGroup group;
    for (qsizetype page = 0; page < from.size(); ++page)
        group.add(from[page], to[page]);
    const std::vector<std::error_code> outcomes = group.commit();
    QVERIFY(writer.joinable());
    writer.join();
    QCOMPARE(inBeforeTheNextPage, std::optional(true));
    QCOMPARE(outcomes, (std::vector<std::error_code>{MoveError::SourceOpenedForWriting, {}, {}}));
    QCOMPARE(source.contents(QStringLiteral("a.htm")), "<html>page a</html>" + more);
    QCOMPARE(QDir(source.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("a.htm")});
    QCOMPARE(QDir(destination.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("b1.htm"), QStringLiteral("c1.htm")}));
}

// Every move of a group holds its files open to the group's end: under a
// low limit a group holds fewer pages, and every page still moves.
void TestFileMovePosix::aGroupFitsTheLimitOnOpenFiles()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const FoldersOnTwoFileSystems folders;
    struct rlimit saved {};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
    const auto restore = qScopeGuard([&saved] { ::setrlimit(RLIMIT_NOFILE, &saved); });
    constexpr rlim_t low = 400;
    if (saved.rlim_max < low)
        QSKIP("the hard limit on open files is lower still");
    struct rlimit lowered = saved;
    lowered.rlim_cur = low;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &lowered) == 0);

    constexpr int pages = 120;
    for (int page = 0; page < pages; ++page)
        folders.source.write(QStringLiteral("%1.htm").arg(page),
                             "page " + QByteArray::number(page));
    MoveGroup group;
    QVERIFY(group.capacity() < MoveGroup::mostFiles);
    std::vector<std::error_code> outcomes;
    const auto commit = [&] {
        for (const std::error_code& outcome : group.commit())
            outcomes.push_back(outcome);
    };
    for (int page = 0; page < pages; ++page) {
        const QString name = QStringLiteral("%1.htm").arg(page);
        group.add(folders.source.path(name), folders.destination.path(name));
        if (group.isFull())
            commit();
    }
    commit();
    QCOMPARE(outcomes, std::vector<std::error_code>(pages));
    for (int page = 0; page < pages; ++page)
        QCOMPARE(folders.destination.contents(QStringLiteral("%1.htm").arg(page)),
                 "page " + QByteArray::number(page));

    // Raised at the program's start as far as it may go.
    allowManyOpenFiles();
    struct rlimit raised {};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &raised) == 0);
    QVERIFY(raised.rlim_cur > low);
    QCOMPARE(raised.rlim_cur, std::min<rlim_t>(saved.rlim_max, 65536));
}

// A companion folder's group may hold its files open beside the pages'
// group, each move up to five: both fit in the room under the limit, and a
// group is not made smaller than that needs.
void TestFileMovePosix::twoOpenGroupsFitTheLimitOnOpenFiles()
{
    struct rlimit saved {};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
    const auto restore = qScopeGuard([&saved] { ::setrlimit(RLIMIT_NOFILE, &saved); });
    constexpr rlim_t low = 400;
    if (saved.rlim_max < low)
        QSKIP("the hard limit on open files is lower still");
    struct rlimit lowered = saved;
    lowered.rlim_cur = low;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &lowered) == 0);

    constexpr std::size_t openPerMove = 5;
    constexpr std::size_t openGroups = 2;
    const std::size_t room = openFilesRoom();
    QVERIFY(room > openPerMove * openGroups);
    const std::size_t capacity = MoveGroup().capacity();
    QVERIFY2(
        openGroups * openPerMove * capacity <= room,
        qPrintable(
            QStringLiteral("%1 moves a group under room for %2 files").arg(capacity).arg(room)));
    QVERIFY(openGroups * openPerMove * (capacity + 1) > room);
}

QTEST_APPLESS_MAIN(TestFileMovePosix)
#include "tst_filemoveposix.moc"
