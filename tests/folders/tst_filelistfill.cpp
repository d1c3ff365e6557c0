#include "LinksAndFifos.h"
#include "TestFolder.h"
#include "folders/FileListFill.h"
#include "folders/FolderIndex.h"
#include "folders/InterruptedMoves.h"
#include "folders/MissingFolder.h"
#include "platform/FileNames.h"
#include "platform/FileSearch.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <optional>

namespace {

const QString noFolderText = QStringLiteral("Для начала работы укажите каталог с файлами");
const QString noArchiveText =
    QStringLiteral("Не выбран каталог, куда складывать файлы. Выбрать его сейчас?");

// A refusal as the table writes it: empty for none.
QString writtenAsText(const std::optional<QString>& refusal)
{
    return refusal.value_or(QString());
}

} // namespace

class TestFileListFill : public QObject {
    Q_OBJECT

private slots:
    void refusesWithoutItsInputs_data();
    void refusesWithoutItsInputs();
    void listsThePageFilesAndCountsThem();
    void listsNothingFromAFolderWithoutPages();
    void leavesOutTheProgramsOwnIndex_data();
    void leavesOutTheProgramsOwnIndex();
    void namesTheWorkingFilesOfInterruptedMoves_data();
    void namesTheWorkingFilesOfInterruptedMoves();
    void namesTheWorkingFilesOfInterruptedMovesBeforeABatch_data();
    void namesTheWorkingFilesOfInterruptedMovesBeforeABatch();
    void listsNothingFromAFolderThatBreaksOff_data();
    void listsNothingFromAFolderThatBreaksOff();
    void refusesToMoveIntoAFolderThatIsNotThere_data();
    void refusesToMoveIntoAFolderThatIsNotThere();
    void makesTheFolderAskedFor();
};

void TestFileListFill::refusesWithoutItsInputs_data()
{
    QTest::addColumn<QString>("forum");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("refusal"); // empty: the folder is listed
    const QString noForum = QStringLiteral("Для начала работы введите номер форума");
    const QString noFolder = noFolderText;
    const QString nine = QStringLiteral("9");
    QTest::newRow("no forum number") << QString() << QDir::tempPath() << noForum;
    QTest::newRow("blank forum number") << QStringLiteral(" \t") << QDir::tempPath() << noForum;
    QTest::newRow("the forum number is checked first") << QString() << QString() << noForum;
    QTest::newRow("no folder") << nine << QString() << noFolder;
    QTest::newRow("blank folder") << nine << QStringLiteral("  ") << noFolder;
    QTest::newRow("line breaks and control characters")
        << nine << QStringLiteral("\r\n\t\x01 ") << noFolder;
    QTest::newRow("a folder") << nine << QDir::tempPath() << QString();
    QTest::newRow("a folder among blanks")
        << nine << QLatin1Char(' ') + QDir::tempPath() + QLatin1Char(' ') << QString();
    QTest::newRow("a no-break space is a name") << nine << QStringLiteral("\u00a0") << QString();
}

// The index asks for its folder with the same rule and the same words.
void TestFileListFill::refusesWithoutItsInputs()
{
    QFETCH(QString, forum);
    QFETCH(QString, folder);
    QFETCH(QString, refusal);
    QStringList log;
    const FileListFill fill =
        FillFileList(forum, folder, [&](const QString& line) { log << line; });
    QCOMPARE(writtenAsText(fill.refusal), refusal);
    if (refusal.isEmpty()) {
        QCOMPARE(log.size(), 1); // the folder's count
        QVERIFY2(log.front().startsWith(composePath(folder, QStringLiteral("*.htm? - нашли "))),
                 qPrintable(log.front()));
    } else {
        QVERIFY(fill.names.isEmpty());
        QVERIFY(log.isEmpty());
    }
    if (forum == QStringLiteral("9"))
        QCOMPARE(writtenAsText(MissingFolderRefusal(folder)), refusal);
}

void TestFileListFill::listsThePageFilesAndCountsThem()
{
    const TestFolder folder;
    const QStringList pages{QStringLiteral("a.htm"),  QStringLiteral("b.html"),
                            QStringLiteral("C.HTM"),  QStringLiteral("x.y.htm"),
                            QStringLiteral("d.htmx"), QStringLiteral("index.htm")};
    for (const QString& name : pages)
        folder.write(name, "page");
    folder.write(QStringLiteral("e.ht"), "no");
    folder.write(QStringLiteral("g.htm.bak"), "no");
    folder.makeFolder(QStringLiteral("pics.html"));

    // The folder text is used as typed, a trailing separator included.
    const QString typed = folder.path() + QStringLiteral("/");
    QStringList log;
    const FileListFill fill =
        FillFileList(QStringLiteral("9"), typed, [&](const QString& line) { log << line; });
    QVERIFY(!fill.refusal);
    QStringList names = fill.names;
    names.sort();
    QStringList expected = pages + QStringList{QStringLiteral("pics.html")};
    expected.sort();
    QCOMPARE(names, expected);
    QCOMPARE(log, QStringList{composePath(typed, QStringLiteral("*.htm? - нашли 7"))});
}

void TestFileListFill::listsNothingFromAFolderWithoutPages()
{
    const TestFolder folder;
    folder.write(QStringLiteral("notes.txt"), "no");
    for (const QString& typed : {folder.path(), folder.path(QStringLiteral("missing"))}) {
        QStringList log;
        const FileListFill fill =
            FillFileList(QStringLiteral("9"), typed, [&](const QString& line) { log << line; });
        QVERIFY(!fill.refusal);
        QVERIFY(fill.names.isEmpty());
        QCOMPARE(log, QStringList{composePath(typed, QStringLiteral("*.htm? - нашли 0"))});
    }
}

void TestFileListFill::leavesOutTheProgramsOwnIndex_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents"); // "/" makes a folder of the name
    QTest::addColumn<bool>("listed");

    // "<h2>Форум " in Windows-1251 begins the program's own index.
    const QByteArray ownIndex("<h2>\xD4\xEE\xF0\xF3\xEC 9 на Вельтрани</h2>\r\n<a href=\"1.htm\">");
    QTest::newRow("the program's own index") << QStringLiteral("index.html") << ownIndex << false;
    QTest::newRow("another program's index.html")
        << QStringLiteral("index.html") << QByteArray("<html><h2>Index</h2>") << true;
    QTest::newRow("the heading in another encoding")
        << QStringLiteral("index.html") << QByteArray("<h2>Форум 9") << true;
    QTest::newRow("an empty index.html") << QStringLiteral("index.html") << QByteArray() << true;
    QTest::newRow("a folder named index.html")
        << QStringLiteral("index.html") << QByteArray("/") << true;
    QTest::newRow("the heading in index.htm") << QStringLiteral("index.htm") << ownIndex << true;
}

void TestFileListFill::leavesOutTheProgramsOwnIndex()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(bool, listed);

    const TestFolder folder;
    folder.write(QStringLiteral("1.htm"), "page");
    if (contents == "/")
        folder.makeFolder(name);
    else
        folder.write(name, contents);
    QStringList log;
    const FileListFill fill =
        FillFileList(QStringLiteral("9"), folder.path(), [&](const QString& line) { log << line; });

    QStringList names = fill.names;
    names.sort();
    QStringList expected{QStringLiteral("1.htm")};
    if (listed)
        expected << name;
    QCOMPARE(names, expected);
    const QString count = composePath(folder.path(), QStringLiteral("*.htm? - нашли "));
    QCOMPARE(log,
             QStringList{count + (listed ? QStringLiteral("2")
                                         : QStringLiteral("1 (свой index.html не в списке)"))});
}

void TestFileListFill::namesTheWorkingFilesOfInterruptedMoves_data()
{
    QTest::addColumn<QString>("archive"); // "<src>", "<dst>", or none
    QTest::addColumn<bool>("pages");      // whether the source lists any
    QTest::newRow("no archive") << QString() << true;
    QTest::newRow("the archive too") << QStringLiteral("<dst>") << true;
    QTest::newRow("the archive too, where the source lists no page")
        << QStringLiteral("<dst>") << false;
    QTest::newRow("an archive that is the source, once") << QStringLiteral("<src>") << true;
}

// A killed move can leave a claimed page, a working copy or a companion
// folder's working folder under a hidden name, and a killed index its draft
// (named so too, or as earlier versions named it); the user is told, since
// the program never deletes them itself.
void TestFileListFill::namesTheWorkingFilesOfInterruptedMoves()
{
    QFETCH(QString, archive);
    QFETCH(bool, pages);
    const TestFolder folder, archiveFolder;
    if (pages)
        folder.write(QStringLiteral("a.htm"), "page");
    folder.write(QStringLiteral(".moving-b.htm-Zq81Lp"), "page");
    folder.write(QStringLiteral(".moving-777.htm-a0B1c2"), "part of a page");
    folder.write(QStringLiteral(".movingon.htm"), "someone's page"); // not the move's
    folder.write(QStringLiteral("x.moving-c.htm-Zq81Lp"), "someone's page");
    folder.write(QStringLiteral(".moving-index.html-1a2b3c"), "a draft of an index");
    folder.write(QStringLiteral(".index.html-draft-1f0c93ab"), "an earlier version's draft");
    archiveFolder.makeFolder(QStringLiteral(".moving-Тема_files-Qa12Ws"));
    archiveFolder.write(QStringLiteral(".index.html-draft-00c0ffee"), "an old index");
    const QString typedArchive = archive == QStringLiteral("<dst>")   ? archiveFolder.path()
                                 : archive == QStringLiteral("<src>") ? folder.path()
                                                                      : QString();
    QStringList log;
    const FileListFill fill = FillFileList(
        QStringLiteral("9"), folder.path(), [&](const QString& line) { log << line; },
        typedArchive);
    const QStringList left{QStringLiteral(".moving-777.htm-a0B1c2"),
                           QStringLiteral(".moving-b.htm-Zq81Lp"),
                           QStringLiteral(".moving-index.html-1a2b3c")};
    QCOMPARE(fill.interruptedMoves, left);
    QStringList names = fill.names;
    names.sort();
    QStringList listed{QStringLiteral(".movingon.htm")};
    if (pages)
        listed << QStringLiteral("a.htm");
    QCOMPARE(names, listed);
    QStringList expected{
        folder.path(QStringLiteral("*.htm? - нашли %1").arg(listed.size())),
        folder.path(QStringLiteral(".moving-* - файлы прерванного перемещения: ")) +
            left.join(QStringLiteral(", ")),
        folder.path(QStringLiteral(".index.html-draft-*")) + indexDraftsText +
            QStringLiteral(".index.html-draft-1f0c93ab")};
    if (archive == QStringLiteral("<dst>"))
        expected << archiveFolder.path(QStringLiteral(".moving-* - файлы прерванного перемещения: "
                                                      ".moving-Тема_files-Qa12Ws"))
                 << archiveFolder.path(QStringLiteral(".index.html-draft-*")) + indexDraftsText +
                        QStringLiteral(".index.html-draft-00c0ffee");
    QCOMPARE(log, expected);
}

void TestFileListFill::namesTheWorkingFilesOfInterruptedMovesBeforeABatch_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("destination"); // "<dst>" for the archive
    QTest::addColumn<QStringList>("folders"); // whose files are named, in order
    const QString dst = QStringLiteral("<dst>");
    const QString src = QStringLiteral("<src>");
    QTest::newRow("moving into the archive") << true << dst << QStringList{src, dst};
    QTest::newRow("not moving") << false << dst << QStringList{src};
    QTest::newRow("moving into the source folder") << true << src << QStringList{src};
    QTest::newRow("a blank destination") << true << QStringLiteral(" ") << QStringList{src};
}

void TestFileListFill::namesTheWorkingFilesOfInterruptedMovesBeforeABatch()
{
    QFETCH(bool, move);
    QFETCH(QString, destination);
    QFETCH(QStringList, folders);
    const TestFolder source, archive;
    source.write(QStringLiteral(".moving-b.htm-Zq81Lp"), "a claimed page");
    archive.write(QStringLiteral(".moving-777.htm-a0B1c2"), "a whole copy");
    archive.write(QStringLiteral("777.htm"), "a page");
    const auto pathOf = [&](const QString& text) {
        return QString(text)
            .replace(QStringLiteral("<src>"), source.path())
            .replace(QStringLiteral("<dst>"), archive.path());
    };
    const PageFiling filing =
        PlanPageFiling({source.path(), QStringLiteral("9"), false, move, pathOf(destination)});
    QStringList log;
    LogInterruptedMovesBeforeBatch(filing, [&](const QString& line) { log << line; });
    QStringList expected;
    for (const QString& folder : folders)
        expected << composePath(pathOf(folder),
                                QStringLiteral(".moving-* - файлы прерванного перемещения: ")) +
                        (folder == QStringLiteral("<src>")
                             ? QStringLiteral(".moving-b.htm-Zq81Lp")
                             : QStringLiteral(".moving-777.htm-a0B1c2"));
    QCOMPARE(log, expected);
}

void TestFileListFill::listsNothingFromAFolderThatBreaksOff_data()
{
    QTest::addColumn<int>("entries"); // read before the folder fails
    QTest::newRow("at the first entry") << 0;
    QTest::newRow("part-way, after pages were read") << 4;
}

void TestFileListFill::listsNothingFromAFolderThatBreaksOff()
{
    QFETCH(int, entries);
    const TestFolder folder;
    for (const QString& name : {QStringLiteral("1.htm"), QStringLiteral("2.htm"),
                                QStringLiteral("3.htm"), QStringLiteral("4.htm")})
        folder.write(name, "page");
    const FolderReadFailureForTests failure(entries, EIO);
    QStringList log;
    const FileListFill fill =
        FillFileList(QStringLiteral("9"), folder.path(), [&](const QString& line) { log << line; });
    QVERIFY(!fill.refusal);
    QCOMPARE(fill.names, QStringList());
    QCOMPARE(log, QStringList{composePath(folder.path(), QStringLiteral("*.htm? - нашли 0"))});
}

void TestFileListFill::refusesToMoveIntoAFolderThatIsNotThere_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("destination"); // "<src>" and "<dst>" stand for the folders
    QTest::addColumn<bool>("chosen");         // the user set the box in this run
    QTest::addColumn<QString>("remedy");      // none, choose, make or message
    QTest::newRow("a missing folder")
        << true << QStringLiteral("<dst>/nowhere") << true << QStringLiteral("make");
    QTest::newRow("a missing folder, moving not chosen")
        << false << QStringLiteral("<dst>/nowhere") << true << QStringLiteral("none");
    QTest::newRow("a missing relative folder")
        << true << QStringLiteral("nowhere-relative") << true << QStringLiteral("message");
    QTest::newRow("a file") << true << QStringLiteral("<dst>/file.htm") << true
                            << QStringLiteral("message");
    QTest::newRow("a link to nothing")
        << true << QStringLiteral("<dst>/dangling") << true << QStringLiteral("make");
    // Paths are built from the text as typed, so a blank around it is part of it.
    QTest::newRow("a folder among blanks")
        << true << QStringLiteral(" <dst> ") << true << QStringLiteral("message");
    QTest::newRow("a folder") << true << QStringLiteral("<dst>") << true << QStringLiteral("none");
    QTest::newRow("a folder still the start text")
        << true << QStringLiteral("<dst>") << false << QStringLiteral("choose");
    QTest::newRow("the start text, moving not chosen")
        << false << QStringLiteral("<dst>") << false << QStringLiteral("none");
    QTest::newRow("a link to a folder")
        << true << QStringLiteral("<dst>/link") << true << QStringLiteral("none");
    QTest::newRow("empty") << true << QString() << true << QStringLiteral("choose");
    QTest::newRow("blank") << true << QStringLiteral(" \t") << true << QStringLiteral("choose");
    QTest::newRow("the source: logged for each page")
        << true << QStringLiteral("<src>") << true << QStringLiteral("none");
}

// Asked by the batch and by the analysis of one page before either touches
// a page.
void TestFileListFill::refusesToMoveIntoAFolderThatIsNotThere()
{
    QFETCH(bool, move);
    QFETCH(QString, destination);
    QFETCH(bool, chosen);
    QFETCH(QString, remedy);
    const TestFolder source, target;
    target.write(QStringLiteral("file.htm"), "page");
    target.makeFolder(QStringLiteral("inner"));
    // The links, where the system makes them; a row about one skips without it.
    const QString noLink =
        makeSymbolicLink(QStringLiteral("inner"), target.path(QStringLiteral("link"))) +
        makeSymbolicLink(QStringLiteral("gone"), target.path(QStringLiteral("dangling")));
    if (!noLink.isEmpty() && (destination.endsWith(QStringLiteral("/link")) ||
                              destination.endsWith(QStringLiteral("/dangling"))))
        QSKIP(qPrintable(noLink));
    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.renameToDigitalName = true;
    choice.moveToFolder = move;
    choice.destinationChosen = chosen;
    choice.destinationFolder = QString(destination)
                                   .replace(QStringLiteral("<src>"), source.path())
                                   .replace(QStringLiteral("<dst>"), target.path());
    const std::optional<DestinationRefusal> refusal = DestinationRefusalOf(PlanPageFiling(choice));
    using Remedy = DestinationRefusal::Remedy;
    const QString found = !refusal                                  ? QStringLiteral("none")
                          : refusal->remedy == Remedy::ChooseFolder ? QStringLiteral("choose")
                          : refusal->remedy == Remedy::MakeFolder   ? QStringLiteral("make")
                                                                    : QStringLiteral("message");
    QCOMPARE(found, remedy);
    // A folder the user typed is named, in the system's own spelling.
    if (remedy == QStringLiteral("make") || remedy == QStringLiteral("message"))
        QVERIFY2(refusal->text.contains(QDir::toNativeSeparators(choice.destinationFolder)),
                 qPrintable(refusal->text));
    if (remedy == QStringLiteral("choose"))
        QCOMPARE(refusal->text, noArchiveText);
}

void TestFileListFill::makesTheFolderAskedFor()
{
    const TestFolder parent;
    const QString wanted = parent.path(QStringLiteral("архив/2027"));
    QCOMPARE(MakeDestinationFolder(wanted), std::nullopt);
    QVERIFY(QFileInfo(wanted).isDir());
    // Made already: no error.
    QCOMPARE(MakeDestinationFolder(wanted), std::nullopt);
    parent.write(QStringLiteral("file"), "x");
    const std::optional<QString> failure =
        MakeDestinationFolder(parent.path(QStringLiteral("file/sub")));
    QVERIFY(failure);
    QVERIFY2(failure->startsWith(QStringLiteral("Не удалось создать каталог «")),
             qPrintable(*failure));
}

QTEST_APPLESS_MAIN(TestFileListFill)
#include "tst_filelistfill.moc"
