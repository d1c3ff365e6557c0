#include "FilingBatch.h"
#include "LinksAndFifos.h"
#include "ScratchMount.h"
#include "TestFolder.h"
#include "folders/FilingUndo.h"
#include "pages/CompanionTree.h"
#include "pages/PageAnalysis.h"
#include "platform/FolderTree.h"
#include "platform/MoveSteps.h"
#include "posix/AclValue.h"
#include "posix/FileStatusOf.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A step that fails: its occurrence among the runs of that step, counting
// only those whose new name ends so, where a name is given; with an
// input/output error unless told.
struct Fault {
    Fault() = default;
    Fault(MoveStep failingStep, int at, QByteArray end = {})
        : step(failingStep), occurrence(at), newNameEnd(std::move(end))
    {}
    Fault(MoveStep failingStep, int at, std::error_code why)
        : step(failingStep), occurrence(at), error(why)
    {}

    MoveStep step = MoveStep::Rename;
    int occurrence = 1;
    QByteArray newNameEnd;
    std::error_code error = std::make_error_code(std::errc::io_error);
};

// The program's own words for the input/output error every failing step gives.
const QString io = QStringLiteral("ошибка ввода-вывода");

// A user and a group the tests give folders to and name in ACLs, which need
// not exist.
constexpr int someUser = 4321;
constexpr int someGroup = 4322;

// An extended attribute of the file at path, or "<none: " and why.
QByteArray attributeOf(const QString& path, const char* name)
{
    QByteArray value(65536, '\0');
    const ssize_t size =
        ::getxattr(encodeFileName(path).constData(), name, value.data(), size_t(value.size()));
    if (size < 0)
        return "<none: " + QString::fromLocal8Bit(std::strerror(errno)).toUtf8() + '>';
    value.resize(size);
    return value;
}

// A saved page with its folder: a picture, a style in a nested folder and a
// link to the picture, filed into a destination on the same or another file
// system while the moves' steps fail as a row says. Before every step it
// checks the pair's promise: each file of the pair stands whole in the source
// or in the destination.
class PairScene {
public:
    explicit PairScene(bool acrossFileSystems)
        : m_destination(acrossFileSystems ? m_otherFileSystem.emplace().folder()
                                          : m_sameFileSystem.emplace()),
          m_page(savedPage(QStringLiteral("Тема.htm"), QStringLiteral("101.htm")))
    {
        m_page.bytes.replace("</html>", "<img src=\"./Тема_files/a.png\"></html>");
        m_source.write(m_page.file, m_page.bytes);
        m_source.makeFolder(QStringLiteral("Тема_files"));
        m_source.makeFolder(QStringLiteral("Тема_files/sub"));
        m_source.write(QStringLiteral("Тема_files/a.png"), picture);
        m_source.write(QStringLiteral("Тема_files/sub/b.css"), style);
        m_noLink = makeSymbolicLink(QStringLiteral("../a.png"),
                                    m_source.path(QStringLiteral("Тема_files/sub/link.png")));
    }

    // Files the page with renaming and moving chosen while the given steps
    // fail with an input/output error, and hands back the lines the filing
    // logged.
    QStringList file(const QList<Fault>& failing)
    {
        QList<int> runs(failing.size(), 0);
        const MoveStepFaults faults(
            [&](MoveStep step, const NewNamePaths& paths) -> std::error_code {
                checkPromise(step);
                if (m_meanwhile)
                    m_meanwhile(step, paths);
                std::error_code fails;
                for (qsizetype i = 0; i < failing.size(); ++i) {
                    const Fault& fault = failing[i];
                    if (fault.step == step && paths.to.endsWith(fault.newNameEnd) &&
                        ++runs[i] == fault.occurrence)
                        fails = fault.error;
                }
                return fails;
            });
        QStringList log;
        // Only the log tells here, and the record for the undo; the files
        // are counted by the caller.
        const PageAnalysis analysis =
            AnalysePage(PlanPageFiling(renameAndMove(m_source.path(), m_destination.path())),
                        m_page.file, [&log](const QString& line) {
                            if (line.startsWith(QStringLiteral("renam")) ||
                                line.startsWith(QStringLiteral("moving")) ||
                                line.startsWith(QStringLiteral("вместе")) ||
                                line.startsWith(QStringLiteral("папка")) ||
                                line.startsWith(QStringLiteral("файл")) ||
                                line.startsWith(QStringLiteral("страница")) ||
                                line.startsWith(QStringLiteral("в каталоге")) ||
                                line.startsWith(QStringLiteral("в архиве")))
                                log << line;
                        });
        m_filed = analysis.filed;
        return log;
    }

    // Puts the last filing back, and hands back what the undo logged.
    QStringList putBack() const
    {
        if (!m_filed)
            return {QStringLiteral("nothing filed to put back")};
        const MoveStepFaults faults([this](MoveStep step, const NewNamePaths& paths) {
            checkPromise(step);
            if (m_meanwhile)
                m_meanwhile(step, paths);
            return std::error_code();
        });
        QStringList log;
        (void)PutFilingBack(
            {m_source.path(), {*m_filed}}, [&log](const QString& line) { log << line; },
            [](qsizetype, qsizetype) { return true; });
        return log;
    }

    // In which folders files with these bytes stand, "src" or "dst" or both;
    // the link to the picture counts as the picture's place.
    QStringList placesOf(const QByteArray& bytes) const { return placesIn(census(), bytes); }

    bool linkStandsWith(const QString& place) const
    {
        const TestFolder& folder = place == u"src" ? m_source : m_destination;
        return !m_noLink.isEmpty() || folder.exists(QStringLiteral("Тема_files/sub/link.png"));
    }

    // The names of the moves' working files and folders left in both.
    QStringList workingNames() const
    {
        QStringList names;
        for (const TestFolder* folder : {&m_source, &m_destination})
            names += QDir(folder->path())
                         .entryList({QStringLiteral(".moving-*")}, QDir::AllEntries | QDir::Hidden);
        return names;
    }

    QString destination() const { return m_destination.path(); }
    QString source() const { return m_source.path(); }
    QString sourcePath(const QString& name) const { return m_source.path(name); }
    bool hasLink() const { return m_noLink.isEmpty(); }
    // What another program does at a step, before the step.
    void meanwhile(std::function<void(MoveStep, const NewNamePaths&)> act)
    {
        m_meanwhile = std::move(act);
    }
    QString addFifo() const
    {
        return makeFifo(m_source.path(QStringLiteral("Тема_files/sub/pipe")));
    }
    const SavedPage& page() const { return m_page; }

    static inline const QByteArray picture{"\x89PNG picture bytes"};
    static inline const QByteArray style{"body { color: black }"};

private:
    // Every regular file of both folders, hidden ones too, as "src" or "dst"
    // and its bytes; a fifo is not read, which would wait for a writer.
    QList<std::pair<QString, QByteArray>> census() const
    {
        QList<std::pair<QString, QByteArray>> files;
        for (const auto& [label, folder] : {std::pair{QStringLiteral("src"), &m_source},
                                            std::pair{QStringLiteral("dst"), &m_destination}}) {
            QDirIterator entries(folder->path(), QDir::Files | QDir::Hidden,
                                 QDirIterator::Subdirectories);
            while (entries.hasNext())
                files.push_back({label, TestFolder::read(entries.next())});
        }
        return files;
    }

    QStringList placesIn(const QList<std::pair<QString, QByteArray>>& files,
                         const QByteArray& bytes) const
    {
        QStringList places;
        for (const auto& [place, contents] : files)
            if (contents == bytes && !places.contains(place))
                places.push_back(place);
        places.sort();
        return places;
    }

    void checkPromise(MoveStep step) const
    {
        const QList<std::pair<QString, QByteArray>> files = census();
        for (const QByteArray& bytes : {m_page.bytes, picture, style})
            if (placesIn(files, bytes).isEmpty())
                QFAIL(qPrintable(QStringLiteral("a file of the pair is nowhere whole before ") +
                                 QLatin1String(describe(step))));
    }

    TestFolder m_source;
    std::optional<TestFolder> m_sameFileSystem;
    std::optional<OtherFileSystemFolder> m_otherFileSystem;
    const TestFolder& m_destination;
    SavedPage m_page;
    QString m_noLink; // why no link could be made, if none was
    std::function<void(MoveStep, const NewNamePaths&)> m_meanwhile;
    std::optional<FiledPage> m_filed;
};

// When another program puts a link in place of a folder or a picture.
enum class Swap {
    AtTheFiles,            // once the tree is listed and its working folder made
    AtTheListing,          // as the tree's listing ends, before it is acted on
    AtTheStamps,           // once the files went, before the folders get their stamps
    AtTheRemoval,          // as the source is removed, the tree in place
    AtTheRemovalByAFolder, // the same, by an empty folder rather than a link
    BeforeTheUndo,         // in the archive, before the undo reads the filed tree
    AtTheUndo,             // in the archive, as the undo's listing of the tree ends
};

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(std::error_code)
Q_DECLARE_METATYPE(FilingStep)
Q_DECLARE_METATYPE(Swap)

class TestCompanionSteps : public QObject {
    Q_OBJECT

private slots:
    void keepsThePairWholeWhenAStepFails_data();
    void keepsThePairWholeWhenAStepFails();
    void keepsTheFoldersOwnAcross_data();
    void keepsTheFoldersOwnAcross();
    void syncsTheFoldersFilesTogether();
    void leavesWhatChangedMeanwhileAtTheSource();
    void keepsThePageReplacedWhileItIsCopied();
    void refusesALinkPutInPlaceOfAFolderOrPicture_data();
    void refusesALinkPutInPlaceOfAFolderOrPicture();
    void refusesASpecialFileThatAppearsMeanwhile();
    void refusesATreeTooDeepToList();
    void saysWhatStandsWhereWhenAFileCannotGoBack();
    void saysWhereThePageStandsWhenItCannotComeBack();
    void refusesASpecialFileBeforeAnythingMoves_data();
    void refusesASpecialFileBeforeAnythingMoves();
    void namesAFileOfTheFolderAsAFile();
    void saysAPictureGoneMeanwhileIsGone();
    void saysAPictureGoneAsItGoesBackIsGone();
    void aFolderThatCannotComeBackIsToldInTheSourceFoldersWords();
    void aPageThatCannotComeBackIsToldInTheSourceFoldersWords();
    void aSourceFolderClosedToTheFolderComingBackIsNamed_data();
    void aSourceFolderClosedToTheFolderComingBackIsNamed();
    void namesTheFolderAWorkingFolderIsLeftIn_data();
    void namesTheFolderAWorkingFolderIsLeftIn();
    void copiesNothingForATreeThatCannotGoIn_data();
    void copiesNothingForATreeThatCannotGoIn();
};

void TestCompanionSteps::keepsThePairWholeWhenAStepFails_data()
{
    QTest::addColumn<bool>("across"); // onto another file system
    QTest::addColumn<QList<Fault>>("failing");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("page");   // where the page ends
    QTest::addColumn<QString>("folder"); // where the folder's files end

    const QString failed = QStringLiteral("moving FAILED: ");
    const QString renamed = QStringLiteral("renaming ok");
    const QStringList went{renamed, QStringLiteral("moving ok"),
                           QStringLiteral("вместе с папкой Тема_files")};
    const QString src = QStringLiteral("src");
    const QString dst = QStringLiteral("dst");

    // Within one file system the renames come in turn: the page to its
    // number in the source, the folder into the archive, the page into the
    // archive, the folder back.
    QTest::newRow("same: nothing fails") << false << QList<Fault>() << went << dst << dst;
    QTest::newRow("same: the rename fails, the pair still goes")
        << false << QList{Fault{MoveStep::Rename, 1}}
        << QStringList{QStringLiteral("renaming FAILED: ") + io, QStringLiteral("moving ok"),
                       QStringLiteral("вместе с папкой Тема_files")}
        << dst << dst;
    QTest::newRow("same: the folder's move fails")
        << false << QList{Fault{MoveStep::Rename, 2}}
        << QStringList{renamed, failed + QStringLiteral("папка Тема_files: ") + io} << src << src;
    QTest::newRow("same: the page's move fails, the folder comes back")
        << false << QList{Fault{MoveStep::Rename, 3}} << QStringList{renamed, failed + io} << src
        << src;
    QTest::newRow("same: and the folder cannot come back")
        << false << QList{Fault{MoveStep::Rename, 3}, Fault{MoveStep::Rename, 4}}
        << QStringList{renamed, failed + io,
                       QStringLiteral("папка Тема_files осталась в архиве, <dst>/Тема_files, "
                                      "страница — в каталоге: ") +
                           io}
        << src << dst;

    // Onto another file system the folder goes entry by entry: a.png, then
    // sub/b.css, copied each; then the working folder is put in place.
    QTest::newRow("across: nothing fails") << true << QList<Fault>() << went << dst << dst;
    QTest::newRow("across: the first file's copy fails")
        << true << QList{Fault{MoveStep::WriteCopy, 1}}
        << QStringList{renamed, failed + QStringLiteral("папка Тема_files, a.png: ") + io} << src
        << src;
    QTest::newRow("across: the second file's copy fails, the first comes back")
        << true << QList{Fault{MoveStep::SyncCopy, 2}}
        << QStringList{renamed, failed + QStringLiteral("папка Тема_files, sub/b.css: ") + io}
        << src << src;
    QTest::newRow("across: the first file's source cannot be taken")
        << true << QList{Fault{MoveStep::DeleteClaim, 1}}
        << QStringList{renamed, failed + QStringLiteral("папка Тема_files, a.png: ") + io} << src
        << src;
    // The first new name of that name is the rename that finds the other
    // file system; the second puts the working folder in place. The page's
    // first is its rename in the source.
    QTest::newRow("across: the working folder cannot be put in place")
        << true << QList{Fault{MoveStep::NewName, 2, "/Тема_files"}}
        << QStringList{renamed, failed + QStringLiteral("папка Тема_files: ") + io} << src << src;
    QTest::newRow("across: the page's move fails, the folder comes back")
        << true << QList{Fault{MoveStep::NewName, 2, "/101.htm"}}
        << QStringList{renamed, failed + io} << src << src;
}

void TestCompanionSteps::keepsThePairWholeWhenAStepFails()
{
    QFETCH(bool, across);
    QFETCH(QList<Fault>, failing);
    QFETCH(QStringList, log);
    QFETCH(QString, page);
    QFETCH(QString, folder);
    if (across)
        SKIP_UNLESS_ANOTHER_FILE_SYSTEM();

    PairScene scene(across);
    log.replaceInStrings(QStringLiteral("<dst>"), scene.destination());
    QCOMPARE(scene.file(failing), log);
    QCOMPARE(scene.placesOf(scene.page().bytes), QStringList{page});
    QCOMPARE(scene.placesOf(PairScene::picture), QStringList{folder});
    QCOMPARE(scene.placesOf(PairScene::style), QStringList{folder});
    QVERIFY(scene.linkStandsWith(folder));
    QCOMPARE(scene.workingNames(), QStringList());
}

void TestCompanionSteps::keepsTheFoldersOwnAcross_data()
{
    QTest::addColumn<mode_t>("mode");
    QTest::addColumn<bool>("givenAway"); // to another user, by root
    QTest::addColumn<QByteArray>("attribute");
    QTest::addColumn<QByteArray>("value");
    // Rights narrower for the owning group (r-x) than the mask (rwx), which
    // the mode's group bits show.
    const QByteArray acl = aclValue({{'u', 7}, {'u', 7, someUser}, {'g', 5}, {'m', 7}, {'o', 0}});
    QTest::newRow("modes and times") << mode_t(0750) << false << QByteArray() << QByteArray();
    QTest::newRow("the set-group bit") << mode_t(02750) << false << QByteArray() << QByteArray();
    QTest::newRow("the owner and the set-user bit, as root")
        << mode_t(06750) << true << QByteArray() << QByteArray();
    QTest::newRow("an ACL") << mode_t(0770) << false << QByteArray("system.posix_acl_access")
                            << acl;
    QTest::newRow("a default ACL, for what is made in it")
        << mode_t(0750) << false << QByteArray("system.posix_acl_default") << acl;
    QTest::newRow("a user's attribute")
        << mode_t(0750) << false << QByteArray("user.xdg.origin.url")
        << QByteArray("https://forum.example/7");
    QTest::newRow("a security attribute, as root")
        << mode_t(0750) << false << QByteArray("security.veltrani") << QByteArray("label");
}

// Each folder of the tree, onto another file system, keeps what its files
// keep: owner, mode, times, ACLs and extended attributes.
void TestCompanionSteps::keepsTheFoldersOwnAcross()
{
    QFETCH(mode_t, mode);
    QFETCH(bool, givenAway);
    QFETCH(QByteArray, attribute);
    QFETCH(QByteArray, value);
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    if ((givenAway || attribute.startsWith("security.")) && ::geteuid() != 0)
        QSKIP("only root gives a folder away or sets its security attributes");
    PairScene scene(true);
    const QStringList names{QStringLiteral("Тема_files/sub"), QStringLiteral("Тема_files")};
    const timespec times[2] = {{1'500'000'000, 0}, {1'600'000'000, 123}};
    for (const QString& name : names) {
        const QByteArray folder = encodeFileName(scene.sourcePath(name));
        QVERIFY(!givenAway || ::chown(folder.constData(), someUser, someGroup) == 0);
        QVERIFY(::chmod(folder.constData(), mode) == 0);
        if (!attribute.isEmpty() && ::setxattr(folder.constData(), attribute.constData(),
                                               value.constData(), size_t(value.size()), 0) != 0)
            QSKIP(qPrintable(QStringLiteral("the temporary folder's file system takes no ") +
                             QString::fromLatin1(attribute) + QStringLiteral(": ") +
                             QString::fromLocal8Bit(std::strerror(errno))));
        QCOMPARE(statusOf(scene.sourcePath(name)).st_mode & 07777, mode);
        QVERIFY(::utimensat(AT_FDCWD, folder.constData(), times, 0) == 0);
    }
    QCOMPARE(scene.file({}).value(1), QStringLiteral("moving ok"));
    for (const QString& name : names) {
        const QString folder = composePath(scene.destination(), name);
        const struct stat status = statusOf(folder);
        QCOMPARE(status.st_mode & 07777, mode);
        QCOMPARE(status.st_mtim.tv_sec, times[1].tv_sec);
        QCOMPARE(status.st_mtim.tv_nsec, times[1].tv_nsec);
        QCOMPARE(status.st_uid, givenAway ? uid_t(someUser) : ::geteuid());
        QCOMPARE(status.st_gid, givenAway ? gid_t(someGroup) : ::getegid());
        if (!attribute.isEmpty())
            QCOMPARE(attributeOf(folder, attribute.constData()), value);
    }
}

// Onto another file system the folder's files and the page are made durable
// together, as the pages of a batch are: one sync of that file system,
// however many files and folders the folder holds.
void TestCompanionSteps::syncsTheFoldersFilesTogether()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    PairScene scene(true);
    const QString second = scene.sourcePath(QStringLiteral("Тема_files/c.png"));
    testfiles::writeFile(second, "another picture");
    int syncs = 0;
    scene.meanwhile([&](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::SyncCopies)
            ++syncs;
    });
    QCOMPARE(scene.file({}).value(1), QStringLiteral("moving ok"));
    QCOMPARE(scene.placesOf(PairScene::picture), QStringList{QStringLiteral("dst")});
    QCOMPARE(scene.placesOf(PairScene::style), QStringList{QStringLiteral("dst")});
    QVERIFY(!QFile::exists(second));
    QCOMPARE(syncs, 1);
}

void TestCompanionSteps::leavesWhatChangedMeanwhileAtTheSource()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    PairScene scene(true);
    if (!scene.hasLink())
        QSKIP("no symbolic links here");
    const QString link = scene.sourcePath(QStringLiteral("Тема_files/sub/link.png"));
    const QString added = scene.sourcePath(QStringLiteral("Тема_files/sub/new.png"));
    // Just before the working folder is put in place, another program saves
    // a picture into the source and points the link elsewhere.
    int publishing = 0;
    scene.meanwhile([&](MoveStep step, const NewNamePaths& paths) {
        if (step == MoveStep::NewName && paths.to.endsWith("/Тема_files") && ++publishing == 2) {
            testfiles::writeFile(added, "saved meanwhile");
            QFile::remove(link);
            (void)makeSymbolicLink(QStringLiteral("elsewhere.png"), link);
        }
    });
    QCOMPARE(scene.file({}),
             (QStringList{QStringLiteral("renaming ok"), QStringLiteral("moving ok"),
                          QStringLiteral("вместе с папкой Тема_files"),
                          QStringLiteral("в каталоге осталась папка Тема_files: в ней то, что "
                                         "изменилось во время переноса")}));
    // The rename that found the other file system, and the one that put
    // the working folder in place.
    QCOMPARE(publishing, 2);
    QCOMPARE(TestFolder::read(added), QByteArray("saved meanwhile"));
    QCOMPARE(QFile::symLinkTarget(link),
             scene.sourcePath(QStringLiteral("Тема_files/sub/elsewhere.png")));
    QCOMPARE(scene.placesOf(PairScene::picture), QStringList{QStringLiteral("dst")});
}

// Another program renames its new page over the page while it is copied:
// the copy is the old page's only copy, and it stays in the archive.
void TestCompanionSteps::keepsThePageReplacedWhileItIsCopied()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    PairScene scene(true);
    const QByteArray theirs("<html>another program's new page</html>");
    const QString page = scene.sourcePath(QStringLiteral("101.htm"));
    // The folder's two files are checked first, then the page.
    int checks = 0;
    bool replaced = false;
    scene.meanwhile([&](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::CheckSourceUnchanged && ++checks == 3) {
            testfiles::writeFile(page + QStringLiteral("~"), theirs);
            replaced = ::rename(encodeFileName(page + QStringLiteral("~")).constData(),
                                encodeFileName(page).constData()) == 0;
        }
    });
    QCOMPARE(scene.file({}),
             (QStringList{QStringLiteral("renaming ok"),
                          QStringLiteral("moving FAILED: страницу подменили во время переноса; "
                                         "прежняя страница сохранена как 101.htm")}));
    QVERIFY(replaced);
    QCOMPARE(TestFolder::read(composePath(scene.destination(), QStringLiteral("101.htm"))),
             scene.page().bytes);
    QCOMPARE(TestFolder::read(page), theirs);
    QCOMPARE(scene.placesOf(PairScene::picture), QStringList{QStringLiteral("src")});
    QCOMPARE(scene.workingNames(), QStringList());
}

void TestCompanionSteps::refusesALinkPutInPlaceOfAFolderOrPicture_data()
{
    QTest::addColumn<Swap>("when");
    QTest::addColumn<QString>("swapped"); // below the source folder, or the archive in the undo
    QTest::addColumn<QString>("told");    // the line that tells of it
    // The other folder in the archive, on the archive's file system: a rename
    // there would not even have to copy.
    QTest::addColumn<bool>("inTheArchive");
    QTest::addColumn<QStringList>("ends"); // where the page, the picture and the style end
    const QString failed = QStringLiteral("moving FAILED: ");
    const QString folder = QStringLiteral("на месте папки Тема_files теперь ссылка");
    const QString sub = QStringLiteral("на месте папки Тема_files/sub теперь ссылка");
    const QString top = QStringLiteral("Тема_files");
    const QString inTop = QStringLiteral("Тема_files/sub");
    const QStringList home{QStringLiteral("src"), QStringLiteral("src"), QStringLiteral("src")};
    const QStringList filed{QStringLiteral("dst"), QStringLiteral("dst"), QStringLiteral("dst")};
    QTest::newRow("the folder") << Swap::AtTheFiles << top << failed + folder << false << home;
    QTest::newRow("the folder, by a link into the archive")
        << Swap::AtTheFiles << top << failed + folder << true << home;
    QTest::newRow("its subfolder") << Swap::AtTheFiles << inTop << failed + sub << false << home;
    QTest::newRow("a picture") << Swap::AtTheFiles << QStringLiteral("Тема_files/a.png")
                               << failed + QStringLiteral(
                                               "на месте файла Тема_files/a.png теперь ссылка")
                               << false << home;
    QTest::newRow("the folder, at the listing's end")
        << Swap::AtTheListing << top << failed + folder << false << home;
    QTest::newRow("its subfolder, at the listing's end")
        << Swap::AtTheListing << inTop << failed + sub << false << home;
    // Its style went into the working folder with the subfolder, and cannot
    // come back through the link: it stays there, and the log says where.
    QTest::newRow("its subfolder, before it gets its stamp")
        << Swap::AtTheStamps << inTop << failed + sub << false
        << QStringList{QStringLiteral("src"), QStringLiteral("src"), QStringLiteral("dst")};
    // The tree is in place by then: what stays at the source is named.
    const QString stays = QStringLiteral("в каталоге осталась папка Тема_files: ");
    QTest::newRow("the folder, at the removal of the source")
        << Swap::AtTheRemoval << top << stays + folder << false << filed;
    QTest::newRow("its subfolder, at the removal of the source")
        << Swap::AtTheRemoval << inTop << stays + sub << false << filed;
    QTest::newRow("the folder, by an empty folder, at the removal of the source")
        << Swap::AtTheRemovalByAFolder << top
        << stays + QStringLiteral("в ней то, что изменилось во время переноса") << false << filed;
    // A link to a copy of the folder filed, with the same bytes: no read
    // through it may pass for the folder filed.
    const QString changed =
        QStringLiteral("не возвращено: <dst>/Тема_files: папка Тема_files изменилась после "
                       "переноса");
    QTest::newRow("the folder in the archive, before the undo")
        << Swap::BeforeTheUndo << top << changed << true << filed;
    QTest::newRow("its subfolder in the archive, at the undo")
        << Swap::AtTheUndo << inTop << changed << true << filed;
    QTest::newRow("a picture in the archive, at the undo")
        << Swap::AtTheUndo << QStringLiteral("Тема_files/a.png") << changed << true << filed;
}

// Another program renames a folder or picture of the pair away and puts a
// link to another folder of the same names in its place. Nothing of that
// folder moves or is removed: the move and the undo follow no link, and the
// log says why they stopped or what stayed.
void TestCompanionSteps::refusesALinkPutInPlaceOfAFolderOrPicture()
{
    QFETCH(Swap, when);
    QFETCH(QString, swapped);
    QFETCH(QString, told);
    QFETCH(bool, inTheArchive);
    QFETCH(QStringList, ends);
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    PairScene scene(true);
    if (!scene.hasLink())
        QSKIP("no symbolic links here");
    told.replace(QStringLiteral("<dst>"), scene.destination());
    // Another folder, with files of the same names; in the undo, a copy of
    // the folder filed, of the same bytes.
    const bool undoing = when == Swap::BeforeTheUndo || when == Swap::AtTheUndo;
    const QString other = inTheArchive ? composePath(scene.destination(), QStringLiteral("other"))
                                       : scene.sourcePath(QStringLiteral("other"));
    const QByteArray theirPicture = undoing ? PairScene::picture : "another folder's picture";
    const QByteArray theirStyle = undoing ? PairScene::style : "another folder's style";
    QStringList theirFiles{QStringLiteral("/a.png"), QStringLiteral("/sub/b.css")};
    QStringList theirLinks{QStringLiteral("/sub/link.png")};
    testfiles::makeFolder(other);
    testfiles::makeFolder(other + QStringLiteral("/sub"));
    testfiles::writeFile(other + QStringLiteral("/a.png"), theirPicture);
    testfiles::writeFile(other + QStringLiteral("/sub/b.css"), theirStyle);
    QVERIFY(makeSymbolicLink(QStringLiteral("../a.png"), other + QStringLiteral("/sub/link.png"))
                .isEmpty());
    if (!undoing) { // of the names of the subfolder's too
        testfiles::writeFile(other + QStringLiteral("/b.css"), theirStyle);
        QVERIFY(makeSymbolicLink(QStringLiteral("../a.png"), other + QStringLiteral("/link.png"))
                    .isEmpty());
        theirFiles.push_back(QStringLiteral("/b.css"));
        theirLinks.push_back(QStringLiteral("/link.png"));
    }
    const QString at =
        undoing ? composePath(scene.destination(), swapped) : scene.sourcePath(swapped);
    const QString pointsTo = swapped.endsWith(u".png") ? other + QStringLiteral("/a.png")
                             : undoing && swapped.endsWith(u"sub") ? other + QStringLiteral("/sub")
                                                                   : other;
    const QByteArray sourceTree = encodeFileName(scene.sourcePath(QStringLiteral("Тема_files")));
    const QByteArray filedTree =
        encodeFileName(composePath(scene.destination(), QStringLiteral("Тема_files")));
    bool done = false;
    bool renameTried = false; // the folder's rename, which finds the other file system
    int publishing = 0;       // that rename, then the one that puts the tree in place
    int deletions = 0;        // of the sources moved: the picture, the style, the page
    bool putBack = false;
    const auto swapNow = [&](MoveStep step, const NewNamePaths& paths) {
        const bool treeNewName = step == MoveStep::NewName && paths.to.endsWith("/Тема_files");
        renameTried = renameTried || treeNewName;
        publishing += treeNewName ? 1 : 0;
        deletions += step == MoveStep::DeleteClaim ? 1 : 0;
        switch (when) {
        case Swap::AtTheFiles:
            return step == MoveStep::Rename &&
                   !QDir(scene.destination())
                        .entryList({QStringLiteral(".moving-*")}, QDir::Dirs | QDir::Hidden)
                        .isEmpty();
        case Swap::AtTheListing:
            return renameTried && step == MoveStep::TreeListed && paths.from == sourceTree;
        case Swap::AtTheStamps:
            return step == MoveStep::DeleteClaim && deletions == 3;
        case Swap::AtTheRemoval:
        case Swap::AtTheRemovalByAFolder:
            return treeNewName && publishing == 2;
        case Swap::BeforeTheUndo:
            return false;
        case Swap::AtTheUndo:
            return putBack && step == MoveStep::TreeListed && paths.from == filedTree;
        }
        return false;
    };
    const auto swap = [&] {
        if (!QFile::rename(at, at + QStringLiteral(".real")))
            return false;
        if (when == Swap::AtTheRemovalByAFolder)
            return QDir().mkdir(at);
        return makeSymbolicLink(pointsTo, at).isEmpty();
    };
    scene.meanwhile([&](MoveStep step, const NewNamePaths& paths) {
        if (!done && swapNow(step, paths))
            done = swap();
    });
    QStringList log = scene.file({});
    if (undoing) {
        QCOMPARE(log.value(1), QStringLiteral("moving ok"));
        if (when == Swap::BeforeTheUndo)
            done = swap();
        putBack = true;
        log = scene.putBack();
    }
    QVERIFY(done);
    QVERIFY2(log.contains(told), qPrintable(log.join(u'\n')));
    if (when == Swap::AtTheFiles || when == Swap::AtTheListing || when == Swap::AtTheStamps)
        QCOMPARE(log.value(1), told);
    if (when == Swap::AtTheRemovalByAFolder)
        QVERIFY(QFileInfo(at).isDir());
    for (const QString& file : std::as_const(theirFiles))
        QCOMPARE(TestFolder::read(other + file),
                 file.endsWith(u".png") ? theirPicture : theirStyle);
    for (const QString& link : std::as_const(theirLinks))
        QVERIFY2(QFileInfo(other + link).isSymLink(), qPrintable(link));
    // Where the other folder is a copy in the archive, its bytes count too.
    QCOMPARE(scene.placesOf(scene.page().bytes), QStringList{ends[0]});
    QCOMPARE(scene.placesOf(PairScene::picture), QStringList{ends[1]});
    QCOMPARE(scene.placesOf(PairScene::style), QStringList{ends[2]});
    if (when != Swap::AtTheStamps)
        QCOMPARE(scene.workingNames(), QStringList());
}

void TestCompanionSteps::refusesASpecialFileThatAppearsMeanwhile()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    PairScene scene(true);
    // The fifo is made when the folder's rename finds the other file system.
    QString noFifo = QStringLiteral("not made");
    scene.meanwhile([&](MoveStep step, const NewNamePaths& paths) {
        if (step == MoveStep::NewName && paths.to.endsWith("/Тема_files") && !noFifo.isEmpty())
            noFifo = scene.addFifo();
    });
    const QStringList log = scene.file({});
    if (!noFifo.isEmpty())
        QSKIP(qPrintable(noFifo));
    QCOMPARE(log, (QStringList{QStringLiteral("renaming ok"),
                               QStringLiteral("moving FAILED: в папке Тема_files есть особый файл "
                                              "sub/pipe")}));
    QCOMPARE(scene.placesOf(scene.page().bytes), QStringList{QStringLiteral("src")});
    QCOMPARE(scene.placesOf(PairScene::picture), QStringList{QStringLiteral("src")});
    QCOMPARE(scene.workingNames(), QStringList());
}

void TestCompanionSteps::refusesATreeTooDeepToList()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    PairScene scene(true);
    QString deep = QStringLiteral("Тема_files");
    for (int depth = 0; depth <= maxTreeDepth + 1; ++depth) {
        deep += QStringLiteral("/d");
        testfiles::makeFolder(scene.sourcePath(deep));
    }
    QCOMPARE(scene.file({}), (QStringList{QStringLiteral("renaming ok"),
                                          QStringLiteral("moving FAILED: папку Тема_files не "
                                                         "прочесть целиком")}));
    QCOMPARE(scene.placesOf(PairScene::picture), QStringList{QStringLiteral("src")});
    QCOMPARE(scene.workingNames(), QStringList());
}

void TestCompanionSteps::saysWhatStandsWhereWhenAFileCannotGoBack()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    PairScene scene(true);
    // The second file's copy fails, and so does the first's copy back, which
    // comes after the page's copy (third) and its copy back (fourth).
    const QStringList log =
        scene.file({Fault{MoveStep::SyncCopy, 2}, Fault{MoveStep::SyncCopy, 5}});
    QCOMPARE(log.size(), 4);
    QCOMPARE(log[1], QStringLiteral("moving FAILED: папка Тема_files, sub/b.css: ") + io);
    const QStringList working = scene.workingNames();
    QCOMPARE(working.size(), 1);
    const QString left = composePath(scene.destination(), working.first());
    QCOMPARE(log[2], QStringLiteral("файл a.png папки Тема_files остался в ") + left +
                         QStringLiteral("/a.png: ") + io);
    QCOMPARE(log[3], QStringLiteral("в архиве осталась рабочая папка ") + left);
    // Each file whole in one place: the page and the style at home, the
    // picture in the working folder.
    QCOMPARE(scene.placesOf(scene.page().bytes), QStringList{QStringLiteral("src")});
    QCOMPARE(scene.placesOf(PairScene::style), QStringList{QStringLiteral("src")});
    QCOMPARE(scene.placesOf(PairScene::picture), QStringList{QStringLiteral("dst")});
    QCOMPARE(TestFolder::read(left + QStringLiteral("/a.png")), PairScene::picture);
}

// The page goes with the folder's files; when the folder cannot go, the page
// comes back, and where it cannot, the log says where each stands.
void TestCompanionSteps::saysWhereThePageStandsWhenItCannotComeBack()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    PairScene scene(true);
    const QStringList log =
        scene.file({Fault{MoveStep::SyncCopy, 2}, Fault{MoveStep::SyncCopy, 4}});
    QCOMPARE(log, (QStringList{QStringLiteral("renaming ok"),
                               QStringLiteral("moving FAILED: папка Тема_files, sub/b.css: ") + io,
                               QStringLiteral("страница 101.htm осталась в архиве, ") +
                                   composePath(scene.destination(), QStringLiteral("101.htm")) +
                                   QStringLiteral(", папка — в каталоге: ") + io}));
    QCOMPARE(scene.placesOf(scene.page().bytes), QStringList{QStringLiteral("dst")});
    QCOMPARE(scene.placesOf(PairScene::picture), QStringList{QStringLiteral("src")});
    QCOMPARE(scene.placesOf(PairScene::style), QStringList{QStringLiteral("src")});
    QCOMPARE(scene.workingNames(), QStringList());
}

void TestCompanionSteps::refusesASpecialFileBeforeAnythingMoves_data()
{
    QTest::addColumn<bool>("across");
    QTest::newRow("same file system") << false;
    QTest::newRow("across file systems") << true;
}

void TestCompanionSteps::refusesASpecialFileBeforeAnythingMoves()
{
    QFETCH(bool, across);
    if (across)
        SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    PairScene scene(across);
    if (const QString why = scene.addFifo(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QCOMPARE(scene.file({}),
             (QStringList{QStringLiteral("renaming ok"),
                          QStringLiteral("moving FAILED: в папке Тема_files есть особый файл "
                                         "sub/pipe")}));
    QCOMPARE(scene.placesOf(scene.page().bytes), QStringList{QStringLiteral("src")});
    QCOMPARE(scene.placesOf(PairScene::picture), QStringList{QStringLiteral("src")});
    QCOMPARE(scene.workingNames(), QStringList());
}

// A picture whose move fails is a file of the folder, not the page.
void TestCompanionSteps::namesAFileOfTheFolderAsAFile()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    PairScene scene(true);
    // The first source checked is the picture's.
    QCOMPARE(scene.file({Fault{MoveStep::CheckSourceUnchanged, 1,
                               make_error_code(MoveError::SourceChanged)}}),
             (QStringList{QStringLiteral("renaming ok"),
                          QStringLiteral("moving FAILED: папка Тема_files, a.png: файл изменился "
                                         "во время переноса")}));
    QCOMPARE(scene.placesOf(PairScene::picture), QStringList{QStringLiteral("src")});
    QCOMPARE(scene.workingNames(), QStringList());
}

// Another program takes the picture away once the folder has been listed:
// the archive is there, the picture is not.
void TestCompanionSteps::saysAPictureGoneMeanwhileIsGone()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    PairScene scene(true);
    const QString picture = scene.sourcePath(QStringLiteral("Тема_files/a.png"));
    const QString away = scene.sourcePath(QStringLiteral("taken away.png"));
    // The first source opened is the folder's, whose move by the one file
    // move finds the other file system; the second is the picture's.
    int opened = 0;
    bool taken = false;
    scene.meanwhile([&](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::OpenSource && ++opened == 2)
            taken = QFile::rename(picture, away);
    });
    QCOMPARE(scene.file({}),
             (QStringList{QStringLiteral("renaming ok"),
                          QStringLiteral("moving FAILED: папка Тема_files, a.png: файла a.png "
                                         "больше нет")}));
    QVERIFY(taken);
    QCOMPARE(TestFolder::read(away), PairScene::picture);
    QCOMPARE(scene.placesOf(PairScene::style), QStringList{QStringLiteral("src")});
    QCOMPARE(scene.workingNames(), QStringList());
}

// The undo's folder goes back entry by entry; another program takes its
// picture away in the archive meanwhile. The reason is the picture's.
void TestCompanionSteps::saysAPictureGoneAsItGoesBackIsGone()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    PairScene scene(true);
    QCOMPARE(scene.file({}),
             (QStringList{QStringLiteral("renaming ok"), QStringLiteral("moving ok"),
                          QStringLiteral("вместе с папкой Тема_files")}));
    const QString folder = composePath(scene.destination(), QStringLiteral("Тема_files"));
    const QString picture = composePath(folder, QStringLiteral("a.png"));
    const QString away = composePath(scene.destination(), QStringLiteral("taken away.png"));
    // The sources opened: the page, the folder, whose move finds the other
    // file system, then the picture.
    int opened = 0;
    bool taken = false;
    scene.meanwhile([&](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::OpenSource && ++opened == 3)
            taken = QFile::rename(picture, away);
    });
    QCOMPARE(scene.putBack(),
             QStringList{QStringLiteral("не возвращено: ") + folder +
                         QStringLiteral(": папка Тема_files, a.png: файла a.png больше нет")});
    QVERIFY(taken);
    QCOMPARE(TestFolder::read(away), PairScene::picture);
}

// The page's move fails and its folder goes back, but another program has
// made a folder of that name in the source meanwhile: what stands there is
// in the source folder, not in the archive.
void TestCompanionSteps::aFolderThatCannotComeBackIsToldInTheSourceFoldersWords()
{
    PairScene scene(false);
    const QString folder = scene.sourcePath(QStringLiteral("Тема_files"));
    int renames = 0;
    scene.meanwhile([&](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::Rename && ++renames == 4)
            testfiles::makeFolder(folder);
    });
    QCOMPARE(scene.file({Fault{MoveStep::Rename, 3}}),
             (QStringList{QStringLiteral("renaming ok"),
                          QStringLiteral("moving FAILED: ошибка ввода-вывода"),
                          QStringLiteral("папка Тема_files осталась в архиве, ") +
                              composePath(scene.destination(), QStringLiteral("Тема_files")) +
                              QStringLiteral(", страница — в каталоге: в каталоге уже есть "
                                             "Тема_files")}));
    QCOMPARE(renames, 4);
    QCOMPARE(scene.placesOf(PairScene::picture), QStringList{QStringLiteral("dst")});
}

// The folder's second file fails after the page went with the first group;
// as the page's copy goes back, another program saves a file under its name
// in the source folder.
void TestCompanionSteps::aPageThatCannotComeBackIsToldInTheSourceFoldersWords()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    PairScene scene(true);
    const QByteArray theirs("another program's page");
    int syncs = 0;
    scene.meanwhile([&](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::SyncCopy && ++syncs == 4)
            testfiles::writeFile(scene.sourcePath(QStringLiteral("101.htm")), theirs);
    });
    QCOMPARE(
        scene.file({Fault{MoveStep::SyncCopy, 2}}),
        (QStringList{QStringLiteral("renaming ok"),
                     QStringLiteral("moving FAILED: папка Тема_files, sub/b.css: ") + io,
                     QStringLiteral("страница 101.htm осталась в архиве, ") +
                         composePath(scene.destination(), QStringLiteral("101.htm")) +
                         QStringLiteral(", папка — в каталоге: в каталоге уже есть 101.htm")}));
    QCOMPARE(scene.placesOf(scene.page().bytes), QStringList{QStringLiteral("dst")});
    QCOMPARE(TestFolder::read(scene.sourcePath(QStringLiteral("101.htm"))), theirs);
}

void TestCompanionSteps::aSourceFolderClosedToTheFolderComingBackIsNamed_data()
{
    QTest::addColumn<std::error_code>("error"); // of the folder's move back
    QTest::addColumn<bool>("closed");           // the source folder turns read-only meanwhile
    QTest::addColumn<QString>("reason");
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    QTest::newRow("no right to write, the source closed")
        << denied << true << QStringLiteral("в исходный каталог нельзя писать");
    QTest::newRow("no right to write, the source open")
        << denied << false << QStringLiteral("нет прав на запись");
    QTest::newRow("a full disk, the source closed")
        << std::make_error_code(std::errc::no_space_on_device) << true
        << QStringLiteral("диск заполнен");
}

// The page's move fails after its folder went; as the folder comes back, the
// source folder is made read-only.
void TestCompanionSteps::aSourceFolderClosedToTheFolderComingBackIsNamed()
{
    QFETCH(std::error_code, error);
    QFETCH(bool, closed);
    QFETCH(QString, reason);
    SKIP_UNLESS_MOUNTS_WORK();
    PairScene scene(false);
    std::optional<ScratchMount> readOnly;
    int renames = 0;
    scene.meanwhile([&](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::Rename && ++renames == 4 && closed)
            readOnly.emplace(ScratchMount::readOnlyView(scene.source()));
    });
    QCOMPARE(scene.file({Fault{MoveStep::Rename, 3}, Fault{MoveStep::Rename, 4, error}}),
             (QStringList{QStringLiteral("renaming ok"),
                          QStringLiteral("moving FAILED: ошибка ввода-вывода"),
                          QStringLiteral("папка Тема_files осталась в архиве, ") +
                              composePath(scene.destination(), QStringLiteral("Тема_files")) +
                              QStringLiteral(", страница — в каталоге: ") + reason}));
    QVERIFY(!closed || (readOnly && readOnly->mounted()));
    QCOMPARE(scene.placesOf(PairScene::picture), QStringList{QStringLiteral("dst")});
}

void TestCompanionSteps::namesTheFolderAWorkingFolderIsLeftIn_data()
{
    QTest::addColumn<FilingStep>("step");
    QTest::addColumn<QString>("where");     // the working folder stands
    QTest::addColumn<QString>("whereFrom"); // the file's copy back was made
    QTest::newRow("into the archive")
        << FilingStep::Move << QStringLiteral("в архиве") << QStringLiteral("в каталоге");
    QTest::newRow("back into the source folder")
        << FilingStep::MoveBack << QStringLiteral("в каталоге") << QStringLiteral("в архиве");
}

// The second file's copy fails, and the first's copy on its way back is
// replaced: the first stays in the working folder. Each is told by the
// folder it stands in.
void TestCompanionSteps::namesTheFolderAWorkingFolderIsLeftIn()
{
    QFETCH(FilingStep, step);
    QFETCH(QString, where);
    QFETCH(QString, whereFrom);
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const FoldersOnTwoFileSystems folders;
    const bool back = step == FilingStep::MoveBack;
    const TestFolder& from = back ? folders.destination : folders.source;
    const TestFolder& to = back ? folders.source : folders.destination;
    from.makeFolder(QStringLiteral("a_files"));
    from.write(QStringLiteral("a_files/a.png"), PairScene::picture);
    from.write(QStringLiteral("a_files/b.png"), PairScene::style);
    int syncs = 0;
    const MoveStepFaults faults([&](MoveStep at, const NewNamePaths&) {
        if (at != MoveStep::SyncCopy)
            return std::error_code();
        ++syncs;
        return syncs == 2   ? std::make_error_code(std::errc::io_error)
               : syncs == 3 ? std::error_code(MoveError::CopyReplaced)
                            : std::error_code();
    });
    const TreeMove went = moveTree(from.path(), to.path(), QStringLiteral("a_files"), step);
    QCOMPARE(went.reason, QStringLiteral("папка a_files, b.png: ") + io);
    const QStringList working =
        QDir(to.path()).entryList({QStringLiteral(".moving-*")}, QDir::Dirs | QDir::Hidden);
    QCOMPARE(working.size(), 1);
    const QString left = to.path(working.first());
    QCOMPARE(went.notes, (QStringList{QStringLiteral("файл a.png папки a_files остался в ") + left +
                                          QStringLiteral("/a.png: копию ") + whereFrom +
                                          QStringLiteral(" подменили во время переноса"),
                                      where + QStringLiteral(" осталась рабочая папка ") + left}));
}

void TestCompanionSteps::copiesNothingForATreeThatCannotGoIn_data()
{
    QTest::addColumn<bool>("nameTaken"); // otherwise the archive folder is missing
    QTest::addColumn<std::error_code>("error");
    QTest::newRow("its name taken in the archive")
        << true << std::make_error_code(std::errc::file_exists);
    QTest::newRow("no archive folder")
        << false << std::make_error_code(std::errc::no_such_file_or_directory);
}

// A tree whose move is bound to fail at its end copies none of its files.
void TestCompanionSteps::copiesNothingForATreeThatCannotGoIn()
{
    QFETCH(bool, nameTaken);
    QFETCH(std::error_code, error);
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const FoldersOnTwoFileSystems folders;
    folders.source.makeFolder(QStringLiteral("a_files"));
    folders.source.write(QStringLiteral("a_files/a.png"), PairScene::picture);
    if (nameTaken)
        folders.destination.makeFolder(QStringLiteral("a_files"));
    const QString archive =
        nameTaken ? folders.destination.path() : folders.destination.path(QStringLiteral("gone"));
    int copySteps = 0;
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::OpenSource || step == MoveStep::CreateCopy)
            ++copySteps;
        return std::error_code();
    });
    const TreeMove went =
        moveTree(folders.source.path(), archive, QStringLiteral("a_files"), FilingStep::Move);
    QCOMPARE(went.error.default_error_condition(), error.default_error_condition());
    QCOMPARE(copySteps, 0);
    QCOMPARE(folders.source.contents(QStringLiteral("a_files/a.png")), PairScene::picture);
    QCOMPARE(QDir(folders.destination.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             nameTaken ? QStringList{QStringLiteral("a_files")} : QStringList());
}

QTEST_APPLESS_MAIN(TestCompanionSteps)
#include "tst_companionsteps.moc"
