// A page saved again: with the newest-save rule, the archive keeps the later
// save, the other one or a repeat goes to the freedesktop trash, and the
// undo brings every file back. The trash is the test's own: XDG_DATA_HOME
// points into a test folder, and on another volume its ".Trash-UID" is
// emptied of what the test put there.

#include "SecondVolume.h"
#include "TestFolder.h"
#include "folders/FilingUndo.h"
#include "pages/PageAnalysis.h"
#include "pages/SaveInTrash.h"
#include "platform/FileMove.h"
#include "platform/Trash.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace {

// The page's name in the archive. pageBytes spells the same name out in the page's closing
// comment, where the filing finds it, so the two must change together.
const QString number = QStringLiteral("2296.htm");
// The name the page has in the source before filing. The expected lists below repeat it, and the
// folder's name, as literals, so a change here has to reach every row.
const QString savedName = QStringLiteral("Тема - Форум.htm");
// Both sides use this one folder name, and a folder keeps it when filed. Two saves with folders
// therefore compete for the same place in the archive.
const QString folderName = QStringLiteral("Тема - Форум_files");
// The two times differ by two days and not by hours, because the log lines of the rule print dates
// only and each must show a different one.
const QDateTime olderTime(QDate(2026, 5, 12), QTime(12, 0));
const QDateTime newerTime(QDate(2026, 5, 14), QTime(12, 0));

// A save of the page, told by its tag; with links it points into its folder.
QByteArray pageBytes(const QByteArray& tag, bool withFolder)
{
    // The link is what ties the folder to the page. Without it a folder of that name beside the
    // page counts as another page's.
    const QByteArray links =
        withFolder ? "<img src=\"" + folderName.toUtf8() + "/pic.png\">\n" : QByteArray();
    // With the same withFolder, two saves differ in nothing but the tag, so equal tags give
    // byte-equal pages. This is how the rows build a repeat, while "old" against "new" is another
    // file of the same number.
    return "<html><title>Topic</title>\n" + links +
           "<a href=\"/cgi-bin/forum/forum9.cgi?read=1\">x</a>\n<!-- " + tag +
           " -->\n<!---end---><!--- 2296.htm --->\n</html>";
}

// One side's save: "old" or "new" (or empty for none), its folder's picture
// bytes (empty for no folder), and its modification time.
struct Save {
    QByteArray tag;
    QByteArray picture;
    QDateTime time;
    // Written only when picture is empty. The default lets most rows give three values and leave
    // this one out.
    QByteArray unlinkedPicture = {}; // a folder at the name that the page does not link to
};

// Throws instead of using QVERIFY, which would return from this helper only and let the test go on
// with a wrong time.
void setTime(const QString& path, const QDateTime& time)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(time, QFileDevice::FileModificationTime))
        throw TestSetupError(QStringLiteral("cannot set the time of ") + path);
}

void writeSave(const TestFolder& folder, const QString& name, const Save& save)
{
    // An empty tag means no save on this side: neither the page nor a folder is written.
    if (save.tag.isEmpty())
        return;
    folder.write(name, pageBytes(save.tag, !save.picture.isEmpty()));
    // Set after the write, which would otherwise leave the present time on the page and decide the
    // rule by the order in which the test wrote its files.
    setTime(folder.path(name), save.time);
    // The page links to the folder only for picture. With {"old", {}, olderTime, "foreign"} the
    // page is written without links, yet pic.png beside it holds "foreign".
    const QByteArray picture = save.picture.isEmpty() ? save.unlinkedPicture : save.picture;
    if (!picture.isEmpty()) {
        folder.makeFolder(folderName);
        folder.write(folderName + QStringLiteral("/pic.png"), picture);
    }
}

// What a file holds, by the tag of the save it is or its own bytes.
QString tagOf(const QString& path)
{
    // The whole content is compared with each page the test can write, with and without links. A
    // page changed by even one byte matches none and shows its raw bytes in the failed comparison;
    // a picture shows as its own text, such as "old-pic".
    const QByteArray bytes = TestFolder::read(path);
    for (const char* const tag : {"old", "new"})
        if (bytes == pageBytes(tag, false) || bytes == pageBytes(tag, true))
            return QString::fromLatin1(tag);
    return QString::fromUtf8(bytes);
}

// Every file under root as "place/path=what".
QStringList filesUnder(const QString& place, const QString& root)
{
    // Paths are cut relative to root, which must come without a trailing slash: for root "/tmp/a"
    // the file "/tmp/a/2296.htm" is cut at 7 and gives "2296.htm". The order is the iterator's
    // own, so callers sort before comparing. A root that does not exist gives an empty list, and
    // an empty folder leaves no entry.
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files << place + u'/' + path.mid(root.size() + 1) + u'=' + tagOf(path);
    }
    return files;
}

// What a trash holds under files/, each top entry checked against its note
// under info/: a note without its file, or a file without its note, shows
// as such.
QStringList trashContents(const QString& trash)
{
    // Files inside a trashed folder are listed with their path, while only top entries have notes.
    // A trashed folder that is empty and has its note therefore adds no line at all. A trash not
    // yet made gives an empty list.
    QStringList files = filesUnder(QStringLiteral("trash"), trash + QStringLiteral("/files"));
    const QStringList entries =
        QDir(trash + QStringLiteral("/files"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QStringList notes = QDir(trash + QStringLiteral("/info")).entryList(QDir::Files | QDir::Hidden);
    // Each entry strikes out its own note, "2296.htm" the note "2296.htm.trashinfo", so what
    // remains in notes afterwards has no file.
    for (const QString& entry : entries)
        if (!notes.removeOne(entry + QStringLiteral(".trashinfo")))
            files << QStringLiteral("no note for ") + entry;
    for (const QString& note : std::as_const(notes))
        files << QStringLiteral("note without a file: ") + note;
    return files;
}

// The volume trash Qt uses for a folder off the home's file system.
QString volumeTrashOf(const QString& folder)
{
    // For a volume mounted at /mnt/x and user 1000 this gives "/mnt/x/.Trash-1000", the per-user
    // folder of the freedesktop trash rules.
    return QStorageInfo(folder).rootPath() + QStringLiteral("/.Trash-") +
           QString::number(::getuid());
}

// Where the trash refuses, or the newer save's move fails.
enum class Fault { None, TrashRefusesAll, TrashRefusesAFolder, NewerMoveFails };

} // namespace

// QFETCH and addColumn carry these types through QVariant. The macros specialise a template of Qt
// and so have to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Save)
Q_DECLARE_METATYPE(Fault)

class TestNewestSave : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase before the other slots and cleanupTestCase after them, wherever
    // they are declared. A slot ending in _data fills the table for the slot of the same name and
    // is not run as a test.
    void initTestCase();
    void keepsTheNewestSave_data();
    void keepsTheNewestSave();
    void undoKeepsWhatChanged();
    void undoTakesBackWhatTheTrashRenamed();
    void linkAtTheNumberIsNoSave();
    void refusalsComeBeforeTheRule_data();
    void refusalsComeBeforeTheRule();
    void ruleUnticked();
    void cleanupTestCase();

private:
    // The trash of a folder: the test's home trash, or its volume's.
    QString trashOf(const QString& folder) const;
    // Made in initTestCase and read by trashOf, which must not be called before it. It lives as
    // long as the test object, so the home trash stays in one place for all cases.
    std::unique_ptr<TestFolder> m_home;
    // Stays empty when there is no second volume or when its trash existed before the run.
    // cleanupTestCase then leaves that volume alone.
    QString m_volumeTrash; // another volume's trash, where this test made it
};

void TestNewestSave::initTestCase()
{
    // Qt reads XDG_DATA_HOME at each move to the trash: set before any.
    m_home = std::make_unique<TestFolder>();
    // The environment takes bytes, so the path is encoded as a file name. Qt puts its home trash
    // in "Trash" below this folder, the path trashOf returns.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->path()));
    if (const QString volume = secondVolume(); !volume.isEmpty())
        if (const QString trash = volumeTrashOf(volume); !QFileInfo::exists(trash))
            m_volumeTrash = trash;
}

// The two subfolders go before the trash folder that holds them, as rmdir removes only an empty
// folder. Should anything still lie inside, the removal fails and the content stays.
void TestNewestSave::cleanupTestCase()
{
    // Left only where every case took out what it put in.
    if (!m_volumeTrash.isEmpty() && trashContents(m_volumeTrash).isEmpty())
        for (const QString& sub : {QStringLiteral("/files"), QStringLiteral("/info"), QString()})
            QDir().rmdir(m_volumeTrash + sub);
}

// Follows Qt's choice of trash: a file on the same file system as XDG_DATA_HOME goes to the home
// trash, one on another to the trash at the root of its own volume. The cases must look where the
// file really went, which depends on where the test folders lie.
QString TestNewestSave::trashOf(const QString& folder) const
{
    if (QStorageInfo(folder) == QStorageInfo(m_home->path()))
        return m_home->path(QStringLiteral("Trash"));
    return volumeTrashOf(folder);
}

void TestNewestSave::keepsTheNewestSave_data()
{
    QTest::addColumn<Save>("inSource");
    QTest::addColumn<Save>("inArchive");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("onAnotherVolume");
    // Each entry has the form "place/path=what" that filesUnder gives. The name in the trash tells
    // which side left: "trash/2296.htm" came from the archive, "trash/Тема - Форум.htm" from the
    // source.
    QTest::addColumn<QStringList>("afterFiling"); // src/, dst/ and trash/ files
    // Compared whole and in order, so a row also fails on an extra line or on two lines swapped.
    QTest::addColumn<QStringList>("ruleLines");   // the log's lines of the rule

    // Dates are formatted by the system's locale, not written as literals, so that the expected
    // lines hold whatever locale the test runs under.
    const QString day = QLocale::system().toString(olderTime.date(), QLocale::ShortFormat);
    const QString laterDay = QLocale::system().toString(newerTime.date(), QLocale::ShortFormat);
    const QString olderNumberLine = QStringLiteral("старое сохранение 2296.htm (") + day +
                                    QStringLiteral(") — в корзину, в архиве новое (") + laterDay +
                                    QStringLiteral(")");
    const QString olderSavedLine = QStringLiteral("старое сохранение Тема - Форум.htm (") + day +
                                   QStringLiteral(") — в корзину, в архиве новое (") + laterDay +
                                   QStringLiteral(")");
    const QString folderLine = QStringLiteral("в корзину вместе с ним папка Тема - Форум_files");
    const Save oldSave{"old", {}, olderTime};
    const Save newSave{"new", {}, newerTime};
    const Save oldWithFolder{"old", "old-pic", olderTime};
    const Save newWithFolder{"new", "new-pic", newerTime};

    // The source's 14 May beats the archive's 12 May: the page takes the number and the older save
    // leaves under the name it had in the archive.
    QTest::newRow("newer in the source")
        << newSave << oldSave << Fault::None << false
        << QStringList{QStringLiteral("dst/2296.htm=new"), QStringLiteral("trash/2296.htm=old")}
        << QStringList{QStringLiteral("moving ok"), olderNumberLine};
    QTest::newRow("newer in the archive")
        << oldSave << newSave << Fault::None << false
        << QStringList{QStringLiteral("dst/2296.htm=new"),
                       QStringLiteral("trash/Тема - Форум.htm=old")}
        << QStringList{olderSavedLine};
    // Equal times name no newer save, and the tags differ, so it is no repeat either. The rule
    // decides nothing and the move is refused with both files left in place.
    QTest::newRow("equal times")
        << Save{"new", {}, olderTime} << oldSave << Fault::None << false
        << QStringList{QStringLiteral("src/Тема - Форум.htm=new"),
                       QStringLiteral("dst/2296.htm=old")}
        << QStringList{QStringLiteral("moving FAILED: в архиве уже есть 2296.htm, другой файл"),
                       QStringLiteral("имя файла оставлено прежним")};
    // Equal bytes are settled before the times: the source's copy is dated two days later, yet it
    // is the one that goes to the trash, and the archive's file stays.
    QTest::newRow("exact copy") << Save{"old", {}, newerTime} << oldSave << Fault::None << false
                                << QStringList{QStringLiteral("dst/2296.htm=old"),
                                               QStringLiteral("trash/Тема - Форум.htm=old")}
                                << QStringList{QStringLiteral(
                                       "повтор: в архиве тот же файл, копия — в корзину")};
    QTest::newRow("exact copy with its folder")
        << Save{"old", "old-pic", newerTime} << oldWithFolder << Fault::None << false
        << QStringList{QStringLiteral("dst/2296.htm=old"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=old-pic"),
                       QStringLiteral("trash/Тема - Форум.htm=old"),
                       QStringLiteral("trash/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{QStringLiteral("повтор: в архиве тот же файл, копия — в корзину"),
                       folderLine};
    // The same page with other pictures is no repeat: the times decide.
    QTest::newRow("same page, other folder")
        << Save{"old", "new-pic", newerTime} << oldWithFolder << Fault::None << false
        << QStringList{QStringLiteral("dst/2296.htm=old"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=new-pic"),
                       QStringLiteral("trash/2296.htm=old"),
                       QStringLiteral("trash/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{QStringLiteral("moving ok"),
                       QStringLiteral("вместе с папкой Тема - Форум_files"), olderNumberLine,
                       folderLine};
    QTest::newRow("folder in the source")
        << newWithFolder << oldSave << Fault::None << false
        << QStringList{QStringLiteral("dst/2296.htm=new"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=new-pic"),
                       QStringLiteral("trash/2296.htm=old")}
        << QStringList{QStringLiteral("moving ok"),
                       QStringLiteral("вместе с папкой Тема - Форум_files"), olderNumberLine};
    // The older save takes its folder along although the newer one brings none; left behind, the
    // folder would stand in the archive with no page linking to it.
    QTest::newRow("folder in the archive")
        << newSave << oldWithFolder << Fault::None << false
        << QStringList{QStringLiteral("dst/2296.htm=new"), QStringLiteral("trash/2296.htm=old"),
                       QStringLiteral("trash/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{QStringLiteral("moving ok"), olderNumberLine, folderLine};
    // Both folders have one name, so the older pair has to be out of the archive before the newer
    // can enter. The log still reports the move first and the trash after it.
    QTest::newRow("folder on both sides")
        << newWithFolder << oldWithFolder << Fault::None << false
        << QStringList{QStringLiteral("dst/2296.htm=new"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=new-pic"),
                       QStringLiteral("trash/2296.htm=old"),
                       QStringLiteral("trash/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{QStringLiteral("moving ok"),
                       QStringLiteral("вместе с папкой Тема - Форум_files"), olderNumberLine,
                       folderLine};
    // Another page's folder at the name keeps the page out: the older save
    // does not leave for a move that cannot happen.
    QTest::newRow("another folder at the folder's name")
        << newWithFolder << Save{"old", {}, olderTime, "foreign"} << Fault::None << false
        << QStringList{QStringLiteral("src/Тема - Форум.htm=new"),
                       QStringLiteral("src/Тема - Форум_files/pic.png=new-pic"),
                       QStringLiteral("dst/2296.htm=old"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=foreign")}
        << QStringList{QStringLiteral(
                           "moving FAILED: в архиве уже есть папка Тема - Форум_files, с другими"),
                       QStringLiteral("имя файла оставлено прежним")};
    QTest::newRow("older in the source with its folder")
        << oldWithFolder << newSave << Fault::None << false
        << QStringList{QStringLiteral("dst/2296.htm=new"),
                       QStringLiteral("trash/Тема - Форум.htm=old"),
                       QStringLiteral("trash/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{olderSavedLine, folderLine};
    QTest::newRow("no trash possible")
        << newSave << oldSave << Fault::TrashRefusesAll << false
        << QStringList{QStringLiteral("src/Тема - Форум.htm=new"),
                       QStringLiteral("dst/2296.htm=old")}
        << QStringList{QStringLiteral("moving FAILED: в архиве старое сохранение 2296.htm; "
                                      "корзина не принимает 2296.htm"),
                       QStringLiteral("имя файла оставлено прежним")};
    // When it is the source's page that should have gone to the trash, the log has no line about
    // the name left as it was; compare the rows where the older save is in the archive.
    QTest::newRow("no trash possible for a repeat")
        << Save{"old", {}, newerTime} << oldSave << Fault::TrashRefusesAll << false
        << QStringList{QStringLiteral("src/Тема - Форум.htm=old"),
                       QStringLiteral("dst/2296.htm=old")}
        << QStringList{QStringLiteral("moving FAILED: повтор: в архиве тот же файл; корзина не "
                                      "принимает Тема - Форум.htm")};
    // The page went first and comes back when its folder cannot follow.
    QTest::newRow("no trash possible for the older save's folder")
        << newSave << oldWithFolder << Fault::TrashRefusesAFolder << false
        << QStringList{QStringLiteral("src/Тема - Форум.htm=new"),
                       QStringLiteral("dst/2296.htm=old"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{QStringLiteral("moving FAILED: в архиве старое сохранение 2296.htm; "
                                      "корзина не принимает Тема - Форум_files"),
                       QStringLiteral("имя файла оставлено прежним")};
    QTest::newRow("no trash possible for the source's folder")
        << oldWithFolder << newSave << Fault::TrashRefusesAFolder << false
        << QStringList{QStringLiteral("src/Тема - Форум.htm=old"),
                       QStringLiteral("src/Тема - Форум_files/pic.png=old-pic"),
                       QStringLiteral("dst/2296.htm=new")}
        << QStringList{QStringLiteral("moving FAILED: в архиве новое сохранение 2296.htm; "
                                      "корзина не принимает Тема - Форум_files")};
    // The rename to the number happens inside the source before the move, and stays when the move
    // fails: hence src/2296.htm. The undo at the end of the test must still bring back the saved
    // name, so the filing has to record a rename alone too.
    QTest::newRow("the newer's move fails after the older left")
        << newSave << oldSave << Fault::NewerMoveFails << false
        << QStringList{QStringLiteral("src/2296.htm=new"), QStringLiteral("dst/2296.htm=old")}
        << QStringList{QStringLiteral("moving FAILED: нет прав на запись"),
                       QStringLiteral("старое сохранение 2296.htm возвращено из корзины на место")};
    // The failure is reported for the folder, but the page must not stay in the archive without
    // it: both sides end up whole, the older save with its folder back from the trash.
    QTest::newRow("the newer's move with its folder fails after the older left")
        << newWithFolder << oldWithFolder << Fault::NewerMoveFails << false
        << QStringList{QStringLiteral("src/2296.htm=new"),
                       QStringLiteral("src/Тема - Форум_files/pic.png=new-pic"),
                       QStringLiteral("dst/2296.htm=old"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{
               QStringLiteral("moving FAILED: папка Тема - Форум_files: нет прав на запись"),
               QStringLiteral("старое сохранение 2296.htm возвращено из корзины на место")};
    QTest::newRow("newer in the source, archive on another volume")
        << newWithFolder << oldWithFolder << Fault::None << true
        << QStringList{QStringLiteral("dst/2296.htm=new"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=new-pic"),
                       QStringLiteral("trash/2296.htm=old"),
                       QStringLiteral("trash/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{QStringLiteral("moving ok"),
                       QStringLiteral("вместе с папкой Тема - Форум_files"), olderNumberLine,
                       folderLine};
    // The older save leaves from the source here, so it lands in the trash of the source's volume,
    // not of the archive's. This is why the test reads both trashes.
    QTest::newRow("newer in the archive on another volume")
        << oldWithFolder << newSave << Fault::None << true
        << QStringList{QStringLiteral("dst/2296.htm=new"),
                       QStringLiteral("trash/Тема - Форум.htm=old"),
                       QStringLiteral("trash/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{olderSavedLine, folderLine};
}

void TestNewestSave::keepsTheNewestSave()
{
    QFETCH(Save, inSource);
    QFETCH(Save, inArchive);
    QFETCH(Fault, fault);
    QFETCH(bool, onAnotherVolume);
    QFETCH(QStringList, afterFiling);
    QFETCH(QStringList, ruleLines);

    const QString volume = onAnotherVolume ? secondVolume() : QString();
    if (onAnotherVolume && volume.isEmpty())
        QSKIP("no folder on a second volume");
    const TestFolder source;
    const TestFolder archive(volume);
    writeSave(source, savedName, inSource);
    writeSave(archive, number, inArchive);
    const QString trash = trashOf(archive.path());
    const QString sourceTrash = trashOf(source.path());
    // A volume's trash may hold what others put there: only the difference
    // counts, and what the test put there is taken out again.
    const QStringList trashBefore = trashContents(trash) + trashContents(sourceTrash);
    // Reads the disk anew at each call, so the same list serves before the filing, after it and
    // after the undo. Where source and archive share one trash, trashBefore names its files twice;
    // the second removal finds nothing and does no harm.
    const auto place = [&] {
        QStringList files = filesUnder(QStringLiteral("src"), source.path()) +
                            filesUnder(QStringLiteral("dst"), archive.path());
        QStringList inTrash = trashContents(trash);
        // One shared trash is read once, or each file in it would be listed twice.
        if (sourceTrash != trash)
            inTrash += trashContents(sourceTrash);
        for (const QString& before : trashBefore)
            inTrash.removeOne(before);
        return files + inTrash;
    };
    // Taken once both saves are written and before anything is filed: this is the state the undo
    // has to restore.
    QStringList before = place();

    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.moveToFolder = true;
    choice.renameToDigitalName = true;
    choice.destinationFolder = archive.path();
    choice.newestSaveToTrash = true;
    QStringList log;
    const LogSink AddLog = [&log](const QString& line) {
        log << line;
    };
    // The fault below gets its paths as bytes, so the source's path is encoded the same way for
    // the prefix comparison to match.
    const QByteArray sourceBytes = QFile::encodeName(source.path());
    // Declared outside the block because the checks need it, while both faults live only inside.
    // The undo further down thus runs without them.
    PageAnalysis analysis;
    {
        // TrashRefusesAFolder matches the end of the path, so the page "Тема - Форум.htm" passes
        // and only "Тема - Форум_files" is refused. That gives the half-done state in which the
        // page has to come back.
        const TrashFaults refusing([&](const QString& path) {
            const bool refuses = fault == Fault::TrashRefusesAll ||
                                 (fault == Fault::TrashRefusesAFolder && path.endsWith(folderName));
            return refuses ? std::make_error_code(std::errc::operation_not_supported)
                           : std::error_code();
        });
        // The page's own move out of the source, or its folder's.
        const MoveStepFaults failing([&](MoveStep step, const NewNamePaths& paths) {
            // Both ends of the step are looked at. The rename to 2296.htm within the source passes
            // since its target is in the source too, and the older save's moves pass since they
            // start in the archive. Only a step that leads out of the source fails.
            const bool fails = fault == Fault::NewerMoveFails && step == MoveStep::NewName &&
                               paths.from.startsWith(sourceBytes) &&
                               !paths.to.startsWith(sourceBytes);
            return fails ? std::make_error_code(std::errc::permission_denied) : std::error_code();
        });
        analysis = AnalysePage(PlanPageFiling(choice), savedName, AddLog);
    }
    // Directory order is not fixed, so both lists are sorted before they are compared.
    afterFiling.sort();
    QStringList after = place();
    after.sort();
    QCOMPARE(after, afterFiling);
    // What the filing said after the page's number, a rename aside.
    QStringList said = log.mid(log.indexOf(QStringLiteral("Номер страницы 2296.htm")) + 1);
    // Should the number's line be missing, indexOf gives -1 and the list above starts at 0: the
    // whole log is then compared, and the row fails with all of it shown.
    said.removeAll(QStringLiteral("renaming ok"));
    QCOMPARE(said, ruleLines);
    // Derived from the row instead of a further column. With the newer in the source, no src/Тема
    // - Форум.htm remains and trash/2296.htm=old is there: moved. For a repeat the first half
    // holds and the second does not. After a failed move the rename has emptied the first filter
    // too, and again only the missing trash entry tells that nothing moved.
    QCOMPARE(analysis.moved, afterFiling.filter(QStringLiteral("src/Тема - Форум.htm")).isEmpty() &&
                                 afterFiling.contains(QStringLiteral("trash/2296.htm=old")));
    // The dot in the filter matters: it keeps the files of "Тема - Форум_files" from counting as
    // the page.
    QCOMPARE(analysis.trashed,
             afterFiling.filter(QStringLiteral("trash/Тема - Форум.htm")).size() == 1);

    // The undo brings every file back where it was, and the trash holds
    // nothing of it any more.
    if (analysis.filed) {
        QStringList undoLog;
        // returned counts pages, not moves, so a page filed in four moves still gives 1.
        const FilingUndo undo = PutFilingBack(
            FilingRecord{source.path(), {*analysis.filed}},
            [&undoLog](const QString& line) { undoLog << line; },
            [](qsizetype, qsizetype) { return true; });
        QVERIFY2(undo.returned == 1, qPrintable(undoLog.join(u'\n')));
    }
    before.sort();
    // Also reached when nothing was filed. The comparison then shows that a refused filing left
    // every file as it was.
    QStringList undone = place();
    undone.sort();
    QCOMPARE(undone, before);
    // tagOf gives the same tag with or without links, so the list above cannot tell these two
    // forms apart. The bytes are compared for that.
    QCOMPARE(TestFolder::read(source.path(savedName)),
             pageBytes(inSource.tag, !inSource.picture.isEmpty()));
}

void TestNewestSave::undoKeepsWhatChanged()
{
    // A newer save that changed in the archive since stays, and so does the
    // older one in the trash, whose place it holds.
    const TestFolder source;
    const TestFolder archive;
    writeSave(source, savedName, {"new", {}, newerTime});
    writeSave(archive, number, {"old", {}, olderTime});
    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.moveToFolder = true;
    choice.destinationFolder = archive.path();
    choice.newestSaveToTrash = true;
    const PageAnalysis analysis =
        AnalysePage(PlanPageFiling(choice), savedName, [](const QString&) {});
    QVERIFY(analysis.filed);
    // Written after the filing, so the page's content no longer is what was moved, and the undo
    // has to notice it on its own.
    archive.write(number, "edited since");
    QStringList undoLog;
    const FilingUndo undo = PutFilingBack(
        FilingRecord{source.path(), {*analysis.filed}},
        [&undoLog](const QString& line) { undoLog << line; },
        [](qsizetype, qsizetype) { return true; });
    QCOMPARE(undo.stayed, 1);
    QCOMPARE(undoLog, QStringList{QStringLiteral("не возвращено: ") + archive.path(number) +
                                  QStringLiteral(": страница изменилась после переноса")});
    // Filtered by name, as the home trash is shared by all cases and may hold other files.
    QCOMPARE(trashContents(trashOf(archive.path())).filter(QStringLiteral("trash/2296.htm")),
             QStringList{QStringLiteral("trash/2296.htm=old")});
    // Emptied by hand, so that the next case finds a clean trash.
    QVERIFY(QFile::remove(archive.path(number)));
    // The moves into the trash are recorded after the newer save's own, so the last one is the
    // older save's. The empty list means that nothing failed to come out.
    QCOMPARE(takeOutOfTrash({analysis.filed->moves.back()}), QStringList());
}

void TestNewestSave::undoTakesBackWhatTheTrashRenamed()
{
    // The trash holds other files of the same names: it names these others,
    // and the undo finds them by the names it gave.
    const TestFolder others;
    others.write(number, "another 2296");
    others.makeFolder(folderName);
    // These two take the names in the trash that the older save and its folder would get. Made in
    // a folder of the same kind as the archive, they go to the same trash.
    QVERIFY(QFile::moveToTrash(others.path(number)));
    QVERIFY(QFile::moveToTrash(others.path(folderName)));
    const QString trash = trashOf(others.path());
    const QStringList trashBefore = trashContents(trash);

    const TestFolder source;
    const TestFolder archive;
    writeSave(source, savedName, {"new", "new-pic", newerTime});
    writeSave(archive, number, {"old", "old-pic", olderTime});
    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.moveToFolder = true;
    choice.destinationFolder = archive.path();
    choice.newestSaveToTrash = true;
    const PageAnalysis analysis =
        AnalysePage(PlanPageFiling(choice), savedName, [](const QString&) {});
    QVERIFY(analysis.filed);
    // The newer page and its folder come first, then the older page and its folder. The loop below
    // relies on this order and checks the last two.
    QCOMPARE(analysis.filed->moves.size(), std::size_t(4));
    for (const FiledMove& move :
         std::vector(analysis.filed->moves.begin() + 2, analysis.filed->moves.end())) {
        QVERIFY(move.inTrash);
        // A name in the trash equal to the original would mean there was no clash, and the case
        // would prove nothing about the undo.
        QVERIFY2(QFileInfo(move.filedPath).fileName() != QFileInfo(move.originalPath).fileName(),
                 qPrintable(move.filedPath));
    }
    QStringList undoLog;
    const FilingUndo undo = PutFilingBack(
        FilingRecord{source.path(), {*analysis.filed}},
        [&undoLog](const QString& line) { undoLog << line; },
        [](qsizetype, qsizetype) { return true; });
    QVERIFY2(undo.returned == 1, qPrintable(undoLog.join(u'\n')));
    QCOMPARE(tagOf(archive.path(number)), QStringLiteral("old"));
    QCOMPARE(archive.contents(folderName + QStringLiteral("/pic.png")), QByteArray("old-pic"));
    QCOMPARE(tagOf(source.path(savedName)), QStringLiteral("new"));
    // The files put there first must still be in the trash under their own names: the undo may
    // take out only what this filing put in. They stay for the cases that follow, which therefore
    // compare with a list taken beforehand.
    QCOMPARE(trashContents(trash), trashBefore);
}

void TestNewestSave::linkAtTheNumberIsNoSave()
{
    // A link at the number is weighed by no time of its own: it stays, as
    // does the page, and nothing goes to the trash.
    const TestFolder source;
    const TestFolder archive;
    const TestFolder elsewhere;
    writeSave(source, savedName, {"new", {}, newerTime});
    writeSave(elsewhere, number, {"old", {}, olderTime});
    // The link leads to a save of 12 May, older than the page. Were the link followed, the rule
    // would find the page newer and send the link to the trash.
    QVERIFY(QFile::link(elsewhere.path(number), archive.path(number)));
    const QString trash = trashOf(archive.path());
    const QStringList trashBefore = trashContents(trash);
    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.moveToFolder = true;
    choice.destinationFolder = archive.path();
    choice.newestSaveToTrash = true;
    QStringList log;
    const PageAnalysis analysis = AnalysePage(PlanPageFiling(choice), savedName,
                                              [&log](const QString& line) { log << line; });
    QVERIFY(!analysis.moved);
    // Refused as before the rule, by what stands at the name.
    QCOMPARE(log.last(), QStringLiteral("moving FAILED: в архиве уже есть 2296.htm"));
    QVERIFY(QFileInfo(archive.path(number)).isSymLink());
    QCOMPARE(tagOf(source.path(savedName)), QStringLiteral("new"));
    QCOMPARE(trashContents(trash), trashBefore);
}

void TestNewestSave::refusalsComeBeforeTheRule_data()
{
    // Bytes, not a string, because the value is put into the page's content. In the test it hides
    // the file's constant of the same name.
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("otherPageNeedsTheFolder");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a folder another page needs")
        << QByteArray("2296.htm") << true
        << QStringLiteral("moving FAILED: папка Тема - Форум_files нужна и странице Другая.htm");
    // "con" is a device name on Windows, with an extension too. The file can be created here, so
    // the refusal must come from a check of the name and not from the file system.
    QTest::newRow("a name Windows cannot hold")
        << QByteArray("con.htm") << false
        << QStringLiteral("moving FAILED: имя «con.htm» не годится для файла");
}

void TestNewestSave::refusalsComeBeforeTheRule()
{
    // A repeat whose folder another page of the source needs, or whose
    // number no archive may hold, stays where it is, as without the rule.
    QFETCH(QByteArray, number);
    QFETCH(bool, otherPageNeedsTheFolder);
    QFETCH(QString, refusal);
    const TestFolder source;
    const TestFolder archive;
    // The number occurs once in the page, in its closing comment, so replacing it gives the page
    // another number and changes nothing else.
    QByteArray page = pageBytes("old", true);
    page.replace("2296.htm", number);
    // Both sides get the same page and the same picture. Without the refusal this would be a
    // repeat, and the source's copy would go to the trash with its folder.
    for (const TestFolder* folder : {&source, &archive}) {
        folder->write(folder == &source ? savedName : QString::fromLatin1(number), page);
        folder->makeFolder(folderName);
        folder->write(folderName + QStringLiteral("/pic.png"), "old-pic");
    }
    // This page links to the same folder, so trashing the folder with the repeat would take away a
    // picture the other page still shows.
    if (otherPageNeedsTheFolder)
        source.write(QStringLiteral("Другая.htm"),
                     "<img src=\"" + folderName.toUtf8() + "/pic.png\">");
    const QString trash = trashOf(archive.path());
    const QStringList trashBefore = trashContents(trash);
    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.moveToFolder = true;
    choice.destinationFolder = archive.path();
    choice.newestSaveToTrash = true;
    QStringList log;
    const PageAnalysis analysis = AnalysePage(PlanPageFiling(choice), savedName,
                                              [&log](const QString& line) { log << line; });
    QVERIFY(!analysis.trashed);
    QVERIFY(source.exists(savedName));
    QVERIFY(source.exists(folderName + QStringLiteral("/pic.png")));
    QCOMPARE(log.last(), refusal);
    QCOMPARE(trashContents(trash), trashBefore);
}

void TestNewestSave::ruleUnticked()
{
    // Without the rule a number taken in the archive refuses the move, as
    // before, and nothing goes to the trash.
    const TestFolder source;
    const TestFolder archive;
    writeSave(source, savedName, {"new", {}, newerTime});
    writeSave(archive, number, {"old", {}, olderTime});
    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.moveToFolder = true;
    choice.destinationFolder = archive.path();
    // Taken before the filing, while the choice above leaves newestSaveToTrash at its default: the
    // case rests on that default being off.
    const QStringList trashBefore = trashContents(trashOf(archive.path()));
    QStringList log;
    const PageAnalysis analysis = AnalysePage(PlanPageFiling(choice), savedName,
                                              [&log](const QString& line) { log << line; });
    QVERIFY(!analysis.moved);
    // The ending ", другой файл" says that the contents were compared and differ. For the link at
    // the number the message stops before it.
    QCOMPARE(log.last(), QStringLiteral("moving FAILED: в архиве уже есть 2296.htm, другой файл"));
    QCOMPARE(tagOf(archive.path(number)), QStringLiteral("old"));
    QCOMPARE(trashContents(trashOf(archive.path())), trashBefore);
}

// Runs without an application object. The moc file is included below because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestNewestSave)
#include "tst_newestsave.moc"
