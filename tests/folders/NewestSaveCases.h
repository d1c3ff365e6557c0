#pragma once

// Two saves of one page under the newest-save rule, as one table that runs
// on both systems with the archive beside the pages, and in posix/ again
// with the archive on another file system. Each row checks the source, the
// archive and the trash after the filing and again after the undo.
//
// The trash is the test's own: its registration points XDG_DATA_HOME into
// the build folder before the test starts, and the test runs only where it
// does. Qt on Linux reads it at each move to the trash, and so does Wine's
// Recycle Bin, which is the host's freedesktop trash under that folder.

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
#include <QTest>

#include <functional>

namespace newestsave {

inline const QString number = QStringLiteral("2296.htm");
inline const QString savedName = QStringLiteral("Тема - Форум.htm");
inline const QString folderName = QStringLiteral("Тема - Форум_files");
inline const QDateTime olderTime(QDate(2026, 5, 12), QTime(12, 0));
inline const QDateTime newerTime(QDate(2026, 5, 14), QTime(12, 0));

// A save of the page, told by its tag; with links it points into its folder.
inline QByteArray pageBytes(const QByteArray& tag, bool withFolder)
{
    const QByteArray links =
        withFolder ? "<img src=\"" + folderName.toUtf8() + "/pic.png\">\n" : QByteArray();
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
    QByteArray unlinkedPicture = {}; // a folder at the name that the page does not link to
};

inline void setTime(const QString& path, const QDateTime& time)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(time, QFileDevice::FileModificationTime))
        throw TestSetupError(QStringLiteral("cannot set the time of ") + path);
}

inline void writeSave(const TestFolder& folder, const QString& name, const Save& save)
{
    if (save.tag.isEmpty())
        return;
    folder.write(name, pageBytes(save.tag, !save.picture.isEmpty()));
    setTime(folder.path(name), save.time);
    const QByteArray picture = save.picture.isEmpty() ? save.unlinkedPicture : save.picture;
    if (!picture.isEmpty()) {
        folder.makeFolder(folderName);
        folder.write(folderName + QStringLiteral("/pic.png"), picture);
    }
}

// What a file holds, by the tag of the save it is or its own bytes.
inline QString tagOf(const QString& path)
{
    const QByteArray bytes = TestFolder::read(path);
    for (const char* const tag : {"old", "new"})
        if (bytes == pageBytes(tag, false) || bytes == pageBytes(tag, true))
            return QString::fromLatin1(tag);
    return QString::fromUtf8(bytes);
}

// Every file under root as "place/path=what".
inline QStringList filesUnder(const QString& place, const QString& root)
{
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
inline QStringList trashContents(const QString& trash)
{
    QStringList files = filesUnder(QStringLiteral("trash"), trash + QStringLiteral("/files"));
    const QStringList entries =
        QDir(trash + QStringLiteral("/files"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QStringList notes = QDir(trash + QStringLiteral("/info")).entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries)
        if (!notes.removeOne(entry + QStringLiteral(".trashinfo")))
            files << QStringLiteral("no note for ") + entry;
    for (const QString& note : std::as_const(notes))
        files << QStringLiteral("note without a file: ") + note;
    return files;
}

// Where the trash refuses, or the newer save's move fails.
enum class Fault { None, TrashRefusesAll, TrashRefusesAFolder, NewerMoveFails };

// The folder the test's registration gave as XDG_DATA_HOME, named twice so
// that a data folder of the user's own is never taken for it.
inline QString testDataHome()
{
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty() || home != qEnvironmentVariable("PAGES_TEST_DATA_HOME"))
        throw TestSetupError(QStringLiteral("XDG_DATA_HOME is not the test's own folder: run the "
                                            "test by ctest, whose registration sets it"));
    // Under Wine the folder is a path of the host's, which the current
    // drive, the host's root, reaches as it stands.
    const QFileInfo folder(home);
    if (!folder.isDir())
        throw TestSetupError(QStringLiteral("the test's data folder is missing: ") + home);
    return folder.absoluteFilePath();
}

// Whether the system's trash takes a file: a file is sent there and, where
// it went, taken out again.
inline bool systemTrashTakesFiles()
{
    const TestFolder folder;
    folder.write(QStringLiteral("probe.htm"), "probe");
    const Trashed trashed = moveToTrash(folder.path(QStringLiteral("probe.htm")));
    if (trashed.error)
        return false;
    const QStringList notes = takeOutOfTrash(
        {{folder.path(QStringLiteral("probe.htm")), trashed.pathInTrash, {}, false, true}});
    if (!notes.isEmpty())
        throw TestSetupError(notes.join(u'\n'));
    return true;
}

// The log's line of an older save sent to the trash: the archive's, or the
// source's.
inline QString archiveOlderLine()
{
    return QStringLiteral("старое сохранение 2296.htm (") +
           QLocale::system().toString(olderTime.date(), QLocale::ShortFormat) +
           QStringLiteral(") — в корзину, в архиве новое (") +
           QLocale::system().toString(newerTime.date(), QLocale::ShortFormat) + QStringLiteral(")");
}
inline QString sourceOlderLine()
{
    return QStringLiteral("старое сохранение Тема - Форум.htm (") +
           QLocale::system().toString(olderTime.date(), QLocale::ShortFormat) +
           QStringLiteral(") — в корзину, в архиве новое (") +
           QLocale::system().toString(newerTime.date(), QLocale::ShortFormat) + QStringLiteral(")");
}
inline const QString folderLine = QStringLiteral("в корзину вместе с ним папка Тема - Форум_files");

inline const Save oldSave{"old", {}, olderTime};
inline const Save newSave{"new", {}, newerTime};
inline const Save oldWithFolder{"old", "old-pic", olderTime};
inline const Save newWithFolder{"new", "new-pic", newerTime};

} // namespace newestsave

Q_DECLARE_METATYPE(newestsave::Save)
Q_DECLARE_METATYPE(newestsave::Fault)

namespace newestsave {

inline void addColumns()
{
    QTest::addColumn<Save>("inSource");
    QTest::addColumn<Save>("inArchive");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QStringList>("afterFiling"); // src/, dst/ and trash/ files
    QTest::addColumn<QStringList>("ruleLines");   // the log's lines of the rule
    // The lines where the system's trash takes no file (under Wine), when
    // they differ; then nothing moves at all.
    QTest::addColumn<QStringList>("withoutTrash");
}

// The rows of both systems, with the archive beside the pages.
inline void addRows()
{
    const QString olderNumberLine = archiveOlderLine();
    const QString olderSavedLine = sourceOlderLine();
    const QStringList archiveOlderRefused{
        QStringLiteral("moving FAILED: в архиве старое сохранение 2296.htm; "
                       "корзина не принимает 2296.htm"),
        QStringLiteral("имя файла оставлено прежним")};
    const QStringList sourceOlderRefused{
        QStringLiteral("moving FAILED: в архиве новое сохранение 2296.htm; корзина не принимает "
                       "Тема - Форум.htm")};
    const QStringList repeatRefused{QStringLiteral(
        "moving FAILED: повтор: в архиве тот же файл; корзина не принимает Тема - Форум.htm")};

    QTest::newRow("newer in the source")
        << newSave << oldSave << Fault::None
        << QStringList{QStringLiteral("dst/2296.htm=new"), QStringLiteral("trash/2296.htm=old")}
        << QStringList{QStringLiteral("moving ok"), olderNumberLine} << archiveOlderRefused;
    QTest::newRow("newer in the archive")
        << oldSave << newSave << Fault::None
        << QStringList{QStringLiteral("dst/2296.htm=new"),
                       QStringLiteral("trash/Тема - Форум.htm=old")}
        << QStringList{olderSavedLine} << sourceOlderRefused;
    QTest::newRow("equal times")
        << Save{"new", {}, olderTime} << oldSave << Fault::None
        << QStringList{QStringLiteral("src/Тема - Форум.htm=new"),
                       QStringLiteral("dst/2296.htm=old")}
        << QStringList{QStringLiteral("moving FAILED: в архиве уже есть 2296.htm, другой файл"),
                       QStringLiteral("имя файла оставлено прежним")}
        << QStringList();
    QTest::newRow("exact copy") << Save{"old", {}, newerTime} << oldSave << Fault::None
                                << QStringList{QStringLiteral("dst/2296.htm=old"),
                                               QStringLiteral("trash/Тема - Форум.htm=old")}
                                << QStringList{QStringLiteral(
                                       "повтор: в архиве тот же файл, копия — в корзину")}
                                << repeatRefused;
    QTest::newRow("exact copy with its folder")
        << Save{"old", "old-pic", newerTime} << oldWithFolder << Fault::None
        << QStringList{QStringLiteral("dst/2296.htm=old"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=old-pic"),
                       QStringLiteral("trash/Тема - Форум.htm=old"),
                       QStringLiteral("trash/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{QStringLiteral("повтор: в архиве тот же файл, копия — в корзину"),
                       folderLine}
        << repeatRefused;
    // The same page with other pictures is no repeat: the times decide.
    QTest::newRow("same page, other folder")
        << Save{"old", "new-pic", newerTime} << oldWithFolder << Fault::None
        << QStringList{QStringLiteral("dst/2296.htm=old"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=new-pic"),
                       QStringLiteral("trash/2296.htm=old"),
                       QStringLiteral("trash/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{QStringLiteral("moving ok"),
                       QStringLiteral("вместе с папкой Тема - Форум_files"), olderNumberLine,
                       folderLine}
        << archiveOlderRefused;
    QTest::newRow("folder in the source")
        << newWithFolder << oldSave << Fault::None
        << QStringList{QStringLiteral("dst/2296.htm=new"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=new-pic"),
                       QStringLiteral("trash/2296.htm=old")}
        << QStringList{QStringLiteral("moving ok"),
                       QStringLiteral("вместе с папкой Тема - Форум_files"), olderNumberLine}
        << archiveOlderRefused;
    QTest::newRow("folder in the archive")
        << newSave << oldWithFolder << Fault::None
        << QStringList{QStringLiteral("dst/2296.htm=new"), QStringLiteral("trash/2296.htm=old"),
                       QStringLiteral("trash/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{QStringLiteral("moving ok"), olderNumberLine, folderLine}
        << archiveOlderRefused;
    QTest::newRow("folder on both sides")
        << newWithFolder << oldWithFolder << Fault::None
        << QStringList{QStringLiteral("dst/2296.htm=new"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=new-pic"),
                       QStringLiteral("trash/2296.htm=old"),
                       QStringLiteral("trash/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{QStringLiteral("moving ok"),
                       QStringLiteral("вместе с папкой Тема - Форум_files"), olderNumberLine,
                       folderLine}
        << archiveOlderRefused;
    // Another page's folder at the name keeps the page out: the older save
    // does not leave for a move that cannot happen.
    QTest::newRow("another folder at the folder's name")
        << newWithFolder << Save{"old", {}, olderTime, "foreign"} << Fault::None
        << QStringList{QStringLiteral("src/Тема - Форум.htm=new"),
                       QStringLiteral("src/Тема - Форум_files/pic.png=new-pic"),
                       QStringLiteral("dst/2296.htm=old"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=foreign")}
        << QStringList{QStringLiteral(
                           "moving FAILED: в архиве уже есть папка Тема - Форум_files, с другими"),
                       QStringLiteral("имя файла оставлено прежним")}
        << QStringList();
    QTest::newRow("older in the source with its folder")
        << oldWithFolder << newSave << Fault::None
        << QStringList{QStringLiteral("dst/2296.htm=new"),
                       QStringLiteral("trash/Тема - Форум.htm=old"),
                       QStringLiteral("trash/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{olderSavedLine, folderLine} << sourceOlderRefused;
    QTest::newRow("no trash possible")
        << newSave << oldSave << Fault::TrashRefusesAll
        << QStringList{QStringLiteral("src/Тема - Форум.htm=new"),
                       QStringLiteral("dst/2296.htm=old")}
        << QStringList{QStringLiteral("moving FAILED: в архиве старое сохранение 2296.htm; "
                                      "корзина не принимает 2296.htm"),
                       QStringLiteral("имя файла оставлено прежним")}
        << QStringList();
    QTest::newRow("no trash possible for a repeat")
        << Save{"old", {}, newerTime} << oldSave << Fault::TrashRefusesAll
        << QStringList{QStringLiteral("src/Тема - Форум.htm=old"),
                       QStringLiteral("dst/2296.htm=old")}
        << QStringList{QStringLiteral("moving FAILED: повтор: в архиве тот же файл; корзина не "
                                      "принимает Тема - Форум.htm")}
        << QStringList();
    // The page went first and comes back when its folder cannot follow.
    QTest::newRow("no trash possible for the older save's folder")
        << newSave << oldWithFolder << Fault::TrashRefusesAFolder
        << QStringList{QStringLiteral("src/Тема - Форум.htm=new"),
                       QStringLiteral("dst/2296.htm=old"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{QStringLiteral("moving FAILED: в архиве старое сохранение 2296.htm; "
                                      "корзина не принимает Тема - Форум_files"),
                       QStringLiteral("имя файла оставлено прежним")}
        << archiveOlderRefused;
    QTest::newRow("no trash possible for the source's folder")
        << oldWithFolder << newSave << Fault::TrashRefusesAFolder
        << QStringList{QStringLiteral("src/Тема - Форум.htm=old"),
                       QStringLiteral("src/Тема - Форум_files/pic.png=old-pic"),
                       QStringLiteral("dst/2296.htm=new")}
        << QStringList{QStringLiteral("moving FAILED: в архиве новое сохранение 2296.htm; "
                                      "корзина не принимает Тема - Форум_files")}
        << sourceOlderRefused;
    QTest::newRow("the newer's move fails after the older left")
        << newSave << oldSave << Fault::NewerMoveFails
        << QStringList{QStringLiteral("src/2296.htm=new"), QStringLiteral("dst/2296.htm=old")}
        << QStringList{QStringLiteral("moving FAILED: нет прав на запись"),
                       QStringLiteral("старое сохранение 2296.htm возвращено из корзины на место")}
        << archiveOlderRefused;
    QTest::newRow("the newer's move with its folder fails after the older left")
        << newWithFolder << oldWithFolder << Fault::NewerMoveFails
        << QStringList{QStringLiteral("src/2296.htm=new"),
                       QStringLiteral("src/Тема - Форум_files/pic.png=new-pic"),
                       QStringLiteral("dst/2296.htm=old"),
                       QStringLiteral("dst/Тема - Форум_files/pic.png=old-pic")}
        << QStringList{QStringLiteral(
                           "moving FAILED: папка Тема - Форум_files: нет прав на запись"),
                       QStringLiteral("старое сохранение 2296.htm возвращено из корзины на место")}
        << archiveOlderRefused;
}

// Files the row's saves with the archive under archiveParent (the
// temporary folder where empty), checks all three places, then puts the
// filing back and checks them again. trashOf names the trash a folder's
// files go to.
inline void fileAndPutBack(const QString& archiveParent,
                           const std::function<QString(const QString&)>& trashOf,
                           bool trashTakesFiles)
{
    QFETCH(Save, inSource);
    QFETCH(Save, inArchive);
    QFETCH(Fault, fault);
    QFETCH(QStringList, afterFiling);
    QFETCH(QStringList, ruleLines);
    QFETCH(QStringList, withoutTrash);

    const TestFolder source;
    const TestFolder archive(archiveParent);
    writeSave(source, savedName, inSource);
    writeSave(archive, number, inArchive);
    const QString trash = trashOf(archive.path());
    const QString sourceTrash = trashOf(source.path());
    // A volume's trash may hold what others put there: only the difference
    // counts, and what the test put there is taken out again.
    const QStringList trashBefore = trashContents(trash) + trashContents(sourceTrash);
    const auto place = [&] {
        QStringList files = filesUnder(QStringLiteral("src"), source.path()) +
                            filesUnder(QStringLiteral("dst"), archive.path());
        QStringList inTrash = trashContents(trash);
        if (sourceTrash != trash)
            inTrash += trashContents(sourceTrash);
        for (const QString& before : trashBefore)
            inTrash.removeOne(before);
        return files + inTrash;
    };
    QStringList before = place();
    before.sort();
    if (!trashTakesFiles) {
        afterFiling = before;
        if (!withoutTrash.isEmpty())
            ruleLines = withoutTrash;
    }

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
    const QByteArray sourceBytes = QFile::encodeName(source.path());
    PageAnalysis analysis;
    {
        const MoveStepFaults failing([&](MoveStep step, const NewNamePaths& paths) {
            if (step == MoveStep::MoveToTrash) {
                const bool refuses =
                    fault == Fault::TrashRefusesAll ||
                    (fault == Fault::TrashRefusesAFolder &&
                     QFile::decodeName(paths.from.toByteArray()).endsWith(folderName));
                return refuses ? std::make_error_code(std::errc::operation_not_supported)
                               : std::error_code();
            }
            // The page's own move out of the source, or its folder's.
            const bool fails = fault == Fault::NewerMoveFails && step == MoveStep::NewName &&
                               paths.from.startsWith(sourceBytes) &&
                               !paths.to.startsWith(sourceBytes);
            return fails ? std::make_error_code(std::errc::permission_denied) : std::error_code();
        });
        analysis = AnalysePage(PlanPageFiling(choice), savedName, AddLog);
    }
    afterFiling.sort();
    QStringList after = place();
    after.sort();
    QCOMPARE(after, afterFiling);
    // What the filing said after the page's number, a rename aside.
    QStringList said = log.mid(log.indexOf(QStringLiteral("Номер страницы 2296.htm")) + 1);
    said.removeAll(QStringLiteral("renaming ok"));
    QCOMPARE(said, ruleLines);
    QCOMPARE(analysis.moved, afterFiling.filter(QStringLiteral("src/Тема - Форум.htm")).isEmpty() &&
                                 afterFiling.contains(QStringLiteral("trash/2296.htm=old")));
    QCOMPARE(analysis.trashed,
             afterFiling.filter(QStringLiteral("trash/Тема - Форум.htm")).size() == 1);

    // The undo brings every file back where it was, and the trash holds
    // nothing of it any more.
    if (analysis.filed) {
        QStringList undoLog;
        const FilingUndo undo = PutFilingBack(
            FilingRecord{source.path(), {*analysis.filed}},
            [&undoLog](const QString& line) { undoLog << line; },
            [](qsizetype, qsizetype) { return true; });
        QVERIFY2(undo.returned == 1, qPrintable(undoLog.join(u'\n')));
    }
    QStringList undone = place();
    undone.sort();
    QCOMPARE(undone, before);
    QCOMPARE(TestFolder::read(source.path(savedName)),
             pageBytes(inSource.tag, !inSource.picture.isEmpty()));
}

inline void addRefusalColumns()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("otherPageNeedsTheFolder");
    QTest::addColumn<QString>("refusal");
}

// A repeat that a refusal before the rule keeps where it is; trashOf names
// the archive's trash.
inline void refusalComesBeforeTheRule(const std::function<QString(const QString&)>& trashOf)
{
    // A repeat whose folder another page of the source needs, or whose
    // number no archive may hold, stays where it is, as without the rule.
    QFETCH(QByteArray, number);
    QFETCH(bool, otherPageNeedsTheFolder);
    QFETCH(QString, refusal);
    const TestFolder source;
    const TestFolder archive;
    QByteArray page = pageBytes("old", true);
    page.replace("2296.htm", number);
    for (const TestFolder* folder : {&source, &archive}) {
        folder->write(folder == &source ? savedName : QString::fromLatin1(number), page);
        folder->makeFolder(folderName);
        folder->write(folderName + QStringLiteral("/pic.png"), "old-pic");
    }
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

} // namespace newestsave
