// Putting a filing back while the world goes wrong: a page written to between
// its check and its move, and moves that fail, each keeping the page where it
// was filed.

#include "FileCensus.h"
#include "ScratchMount.h"
#include "TestFolder.h"
#include "folders/FilingUndo.h"
#include "platform/MoveSteps.h"

#include <QDir>
#include <QTest>

#include <array>
#include <utility>

namespace {

const QByteArray page("<html>the page as filed</html>");

QStringList filesIn(const TestFolder& folder)
{
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

struct FiledOnePage {
    TestFolder source;
    TestFolder archive;
    FilingRecord record;

    FiledOnePage()
    {
        archive.write(QStringLiteral("101.htm"), page);
        const QString filed = archive.path(QStringLiteral("101.htm"));
        FiledPage filedPage;
        filedPage.moves.push_back(
            {source.path(QStringLiteral("saved.htm")), filed, fingerprintOf(filed).value()});
        record = {source.path(), {filedPage}};
    }
    QStringList putBack() const
    {
        QStringList log;
        const FilingUndo undo = PutFilingBack(
            record, [&log](const QString& line) { log << line; },
            [](qsizetype, qsizetype) { return true; });
        if (undo.returned != 0 || undo.stayed != 1)
            log << QStringLiteral("returned %1, stayed %2").arg(undo.returned).arg(undo.stayed);
        return log;
    }
    QString stayLine(const QString& reason) const
    {
        return QStringLiteral("не возвращено: ") + archive.path(QStringLiteral("101.htm")) +
               QStringLiteral(": ") + reason;
    }
};

} // namespace

class TestFilingUndoFaults : public QObject {
    Q_OBJECT

private slots:
    void aPageWrittenToAsItGoesBackStays();
    void aMoveThatFailsKeepsThePage_data();
    void aMoveThatFailsKeepsThePage();
    void aFolderClosedToWritingIsNamed_data();
    void aFolderClosedToWritingIsNamed();
    void aFolderThatCannotGoBackKeepsItsPage_data();
    void aFolderThatCannotGoBackKeepsItsPage();
    void aFilingAgainProvesEachPartJustBeforeItGoes();
    void aFolderWhoseNameIsTakenMovesNothing();
    void aPageReplacedAsItCrossesBackKeepsItsOldBytes();
};

// What another program wrote into the page on its way back is its own: it
// stays where the undo brought it, and is not filed again.
void TestFilingUndoFaults::aPageWrittenToAsItGoesBackStays()
{
    const FiledOnePage filed;
    bool written = false;
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::Rename && !written) {
            written = true;
            filed.archive.write(QStringLiteral("101.htm"), "<html>another program's save</html>");
        }
        return std::error_code();
    });
    QCOMPARE(
        filed.putBack(),
        (QStringList{filed.stayLine(QStringLiteral("страница изменилась во время возврата")),
                     QStringLiteral("на месте ") + filed.source.path(QStringLiteral("saved.htm")) +
                         QStringLiteral(" теперь другой файл, оставлен")}));
    QVERIFY(written);
    QCOMPARE(filesIn(filed.archive), QStringList());
    QCOMPARE(filed.source.contents(QStringLiteral("saved.htm")),
             QByteArray("<html>another program's save</html>"));
}

void TestFilingUndoFaults::aMoveThatFailsKeepsThePage_data()
{
    QTest::addColumn<std::error_code>("error");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a full disk") << std::make_error_code(std::errc::no_space_on_device)
                                 << QStringLiteral("диск заполнен");
    QTest::newRow("no right to write") << std::make_error_code(std::errc::permission_denied)
                                       << QStringLiteral("нет прав на запись");
    QTest::newRow("the page changed while copied")
        << make_error_code(MoveError::SourceChanged)
        << QStringLiteral("страница изменилась во время переноса");
    // Going back, the copy is made in the source folder.
    QTest::newRow("its copy replaced in the source folder")
        << make_error_code(MoveError::CopyReplaced)
        << QStringLiteral("копию в каталоге подменили во время переноса");
}

void TestFilingUndoFaults::aMoveThatFailsKeepsThePage()
{
    QFETCH(std::error_code, error);
    QFETCH(QString, reason);
    const FiledOnePage filed;
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        return step == MoveStep::Rename ? error : std::error_code();
    });
    QCOMPARE(filed.putBack(), QStringList{filed.stayLine(reason)});
    QCOMPARE(filesIn(filed.source), QStringList());
    QCOMPARE(filed.archive.contents(QStringLiteral("101.htm")), page);
}

// Which folder cannot be written: the source folder, which a page goes back
// into, or the archive, which an older save goes back into out of the trash.
enum class Closed { Source, Archive };
Q_DECLARE_METATYPE(Closed)

void TestFilingUndoFaults::aFolderClosedToWritingIsNamed_data()
{
    QTest::addColumn<Closed>("closed");
    QTest::addColumn<std::error_code>("error"); // at the move's first step; none: the system's own
    QTest::addColumn<QString>("reason");
    const std::error_code none;
    const QString source = QStringLiteral("в исходный каталог нельзя писать");
    QTest::newRow("a read-only source folder") << Closed::Source << none << source;
    QTest::newRow("no right to write into the source folder")
        << Closed::Source << std::make_error_code(std::errc::permission_denied) << source;
    QTest::newRow("not permitted in the source folder")
        << Closed::Source << std::make_error_code(std::errc::operation_not_permitted) << source;
    // The folder is named only for a refusal to write.
    QTest::newRow("a full disk beside a closed source folder")
        << Closed::Source << std::make_error_code(std::errc::no_space_on_device)
        << QStringLiteral("диск заполнен");
    QTest::newRow("an older save back into a read-only archive")
        << Closed::Archive << none << QStringLiteral("в каталог архива нельзя писать");
}

void TestFilingUndoFaults::aFolderClosedToWritingIsNamed()
{
    QFETCH(Closed, closed);
    QFETCH(std::error_code, error);
    QFETCH(QString, reason);
    const TestFolder source;
    const TestFolder archive;
    const TestFolder trash;
    FiledPage filedPage;
    const TestFolder& into = closed == Closed::Source ? source : archive;
    const TestFolder& from = closed == Closed::Source ? archive : trash;
    from.write(QStringLiteral("101.htm"), page);
    const QString filed = from.path(QStringLiteral("101.htm"));
    filedPage.moves.push_back({into.path(QStringLiteral("101.htm")), filed,
                               fingerprintOf(filed).value(), false, closed == Closed::Archive});
    const ScratchMount readOnly = ScratchMount::readOnlyView(into.path());
    SKIP_UNLESS_MOUNTED(readOnly);
    bool first = true;
    const MoveStepFaults faults([&](MoveStep, const NewNamePaths&) {
        return std::exchange(first, false) ? error : std::error_code();
    });
    QStringList log;
    const FilingUndo undo = PutFilingBack(
        {source.path(), {filedPage}}, [&log](const QString& line) { log << line; },
        [](qsizetype, qsizetype) { return true; });
    QCOMPARE(log, QStringList{QStringLiteral("не возвращено: ") + filed + QStringLiteral(": ") +
                              reason});
    QCOMPARE(undo.stayed, 1);
    QCOMPARE(from.contents(QStringLiteral("101.htm")), page);
}

// What happens at the renames of putting a page and its folder back: the
// first moves the page, the second the folder, the later ones file them
// again. Another program may save its own file over the page at its old
// name, before the rename or before the rename fails.
enum class AtRename {
    Passes,
    TakesTheFolderName,
    WritesIntoTheFolder,
    Fails,
    ReplacesThePage,
    ReplacesThePageAndFails
};
Q_DECLARE_METATYPE(AtRename)

namespace {

const QByteArray picture("picture");
const QByteArray theirs("<html>another program's page</html>");
const QByteArray theirPicture("another program's");

// Every file in both folders, "archive/..." or "source/...", with what it
// holds: "page", "picture", "theirs" or "their picture".
QStringList whatStandsWhere(const TestFolder& source, const TestFolder& archive)
{
    FileCensus census;
    census.add(QStringLiteral("source"), source.path())
        .add(QStringLiteral("archive"), archive.path());
    const std::array<std::pair<QByteArray, QString>, 4> kinds{
        {{page, QStringLiteral("page")},
         {picture, QStringLiteral("picture")},
         {theirs, QStringLiteral("theirs")},
         {theirPicture, QStringLiteral("their picture")}}};
    QStringList files;
    for (const auto& [bytes, kind] : kinds)
        for (const QString& place : census.placesOf(bytes))
            files << place + QLatin1Char('=') + kind;
    files.sort();
    if (files.size() != census.count())
        files << QStringLiteral("and files of other bytes");
    return files;
}

} // namespace

void TestFilingUndoFaults::aFolderThatCannotGoBackKeepsItsPage_data()
{
    QTest::addColumn<QList<AtRename>>("plan");
    QTest::addColumn<QStringList>("log"); // "%1" the archive, "%2" the source
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<qsizetype>("moves"); // every rename, the filing again's too
    const QString stay = QStringLiteral("не возвращено: %1/pics_files: ");
    const QStringList asFiled{QStringLiteral("archive/101.htm=page"),
                              QStringLiteral("archive/pics_files/pic.png=picture")};
    QTest::newRow("its old name taken as the page went back")
        << QList{AtRename::TakesTheFolderName}
        << QStringList{stay + QStringLiteral("имя pics_files уже занято")} << asFiled
        << qsizetype(3);
    QTest::newRow("its move fails")
        << QList{AtRename::Passes, AtRename::Fails}
        << QStringList{stay + QStringLiteral("диск заполнен")} << asFiled << qsizetype(3);
    // Proved again just before it goes: nothing of it moves.
    QTest::newRow("written into before its turn")
        << QList{AtRename::WritesIntoTheFolder}
        << QStringList{stay + QStringLiteral("папка pics_files изменилась перед возвратом")}
        << QStringList{QStringLiteral("archive/101.htm=page"),
                       QStringLiteral("archive/pics_files/new.png=their picture"),
                       QStringLiteral("archive/pics_files/pic.png=picture")}
        << qsizetype(2);
    // What went back changed is not what was filed: it stays, and the page
    // stays with it.
    QTest::newRow("written into as it went back")
        << QList{AtRename::Passes, AtRename::WritesIntoTheFolder}
        << QStringList{stay + QStringLiteral("папка pics_files изменилась во время возврата"),
                       QStringLiteral("на месте %2/pics_files теперь другая папка, оставлена"),
                       QStringLiteral("остался на старом месте: %2/saved.htm: вместе с pics_files")}
        << QStringList{QStringLiteral("source/pics_files/new.png=their picture"),
                       QStringLiteral("source/pics_files/pic.png=picture"),
                       QStringLiteral("source/saved.htm=page")}
        << qsizetype(2);
    // Then what stands where is told: the page where it was saved, its
    // folder in the archive.
    QTest::newRow("the page cannot be filed again either")
        << QList{AtRename::Passes, AtRename::Fails, AtRename::Fails}
        << QStringList{stay + QStringLiteral("диск заполнен"),
                       QStringLiteral("остался на старом месте: %2/saved.htm: диск заполнен")}
        << QStringList{QStringLiteral("archive/pics_files/pic.png=picture"),
                       QStringLiteral("source/saved.htm=page")}
        << qsizetype(3);
    // Every part proved before any is filed again: the folder stays with
    // the page's old name.
    QTest::newRow("another program's page at its old name as the folder went back")
        << QList{AtRename::Passes, AtRename::ReplacesThePage}
        << QStringList{QStringLiteral("не возвращено: %1/101.htm: страница изменилась во время "
                                      "возврата"),
                       QStringLiteral("остался на старом месте: %2/pics_files: вместе с saved.htm"),
                       QStringLiteral("на месте %2/saved.htm теперь другой файл, оставлен")}
        << QStringList{QStringLiteral("source/pics_files/pic.png=picture"),
                       QStringLiteral("source/saved.htm=theirs")}
        << qsizetype(2);
    // Another program's file at the page's old name is its own: it is not
    // filed in the page's place.
    QTest::newRow("another program's page at its old name before the filing again")
        << QList{AtRename::Passes, AtRename::ReplacesThePageAndFails}
        << QStringList{stay + QStringLiteral("диск заполнен"),
                       QStringLiteral("на месте %2/saved.htm теперь другой файл, оставлен")}
        << QStringList{QStringLiteral("archive/pics_files/pic.png=picture"),
                       QStringLiteral("source/saved.htm=theirs")}
        << qsizetype(2);
    // Saved there after the proof, it goes with the rename and comes back.
    QTest::newRow("another program's page at its old name as it is filed again")
        << QList{AtRename::Passes, AtRename::Fails, AtRename::ReplacesThePage}
        << QStringList{stay + QStringLiteral("диск заполнен"),
                       QStringLiteral("на месте %2/saved.htm теперь другой файл, оставлен")}
        << QStringList{QStringLiteral("archive/pics_files/pic.png=picture"),
                       QStringLiteral("source/saved.htm=theirs")}
        << qsizetype(4);
}

void TestFilingUndoFaults::aFolderThatCannotGoBackKeepsItsPage()
{
    QFETCH(QList<AtRename>, plan);
    QFETCH(QStringList, log);
    QFETCH(QStringList, files);
    QFETCH(qsizetype, moves);
    const TestFolder source;
    const TestFolder archive;
    archive.write(QStringLiteral("101.htm"), page);
    archive.makeFolder(QStringLiteral("pics_files"));
    archive.write(QStringLiteral("pics_files/pic.png"), picture);
    const std::optional<FiledPage> filed = recordFiledPage(
        source.path(QStringLiteral("saved.htm")), archive.path(QStringLiteral("101.htm")),
        {{source.path(QStringLiteral("pics_files")), archive.path(QStringLiteral("pics_files"))}});
    QVERIFY(filed.has_value());
    QCOMPARE(filed->moves.size(), 2U);

    qsizetype renames = 0;
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        if (step != MoveStep::Rename)
            return std::error_code();
        const AtRename now = renames < plan.size() ? plan[renames] : AtRename::Passes;
        ++renames;
        switch (now) {
        case AtRename::Passes:
            break;
        case AtRename::TakesTheFolderName:
            source.makeFolder(QStringLiteral("pics_files"));
            break;
        case AtRename::WritesIntoTheFolder:
            archive.write(QStringLiteral("pics_files/new.png"), theirPicture);
            break;
        case AtRename::ReplacesThePage:
            source.write(QStringLiteral("saved.htm"), theirs);
            break;
        case AtRename::ReplacesThePageAndFails:
            source.write(QStringLiteral("saved.htm"), theirs);
            return std::make_error_code(std::errc::no_space_on_device);
        case AtRename::Fails:
            return std::make_error_code(std::errc::no_space_on_device);
        }
        return std::error_code();
    });
    QStringList lines;
    const FilingUndo undo = PutFilingBack(
        {source.path(), {*filed}}, [&lines](const QString& line) { lines << line; },
        [](qsizetype, qsizetype) { return true; });
    QCOMPARE(undo.returned, 0);
    QCOMPARE(undo.stayed, 1);
    QCOMPARE(renames, moves);
    for (QString& line : log)
        line.replace(QStringLiteral("%1"), archive.path())
            .replace(QStringLiteral("%2"), source.path());
    QCOMPARE(lines, log);
    QCOMPARE(whatStandsWhere(source, archive), files);
    // Only a name another program took stands where the folder was saved.
    QCOMPARE(source.exists(QStringLiteral("pics_files")),
             plan.front() == AtRename::TakesTheFolderName ||
                 files.contains(QStringLiteral("source/pics_files/pic.png=picture")));
}

// A page with two folders whose second cannot go back: the first folder is
// filed again, and meanwhile another program saves its page at the page's
// old name. That page is not moved at all.
void TestFilingUndoFaults::aFilingAgainProvesEachPartJustBeforeItGoes()
{
    const TestFolder source;
    const TestFolder archive;
    archive.write(QStringLiteral("101.htm"), page);
    for (const QString& folder : {QStringLiteral("a_files"), QStringLiteral("b_files")}) {
        archive.makeFolder(folder);
        archive.write(folder + QStringLiteral("/pic.png"), picture);
    }
    const std::optional<FiledPage> filed = recordFiledPage(
        source.path(QStringLiteral("saved.htm")), archive.path(QStringLiteral("101.htm")),
        {{source.path(QStringLiteral("a_files")), archive.path(QStringLiteral("a_files"))},
         {source.path(QStringLiteral("b_files")), archive.path(QStringLiteral("b_files"))}});
    QVERIFY(filed.has_value());
    int renames = 0;
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        if (step != MoveStep::Rename)
            return std::error_code();
        ++renames;
        if (renames == 3) // b_files going back
            return std::make_error_code(std::errc::no_space_on_device);
        if (renames == 4) // a_files filed again
            source.write(QStringLiteral("saved.htm"), theirs);
        return std::error_code();
    });
    QStringList lines;
    const FilingUndo undo = PutFilingBack(
        {source.path(), {*filed}}, [&lines](const QString& line) { lines << line; },
        [](qsizetype, qsizetype) { return true; });
    QCOMPARE(undo.stayed, 1);
    QCOMPARE(
        lines,
        (QStringList{QStringLiteral("не возвращено: ") + archive.path(QStringLiteral("b_files")) +
                         QStringLiteral(": диск заполнен"),
                     QStringLiteral("на месте ") + source.path(QStringLiteral("saved.htm")) +
                         QStringLiteral(" теперь другой файл, оставлен")}));
    QCOMPARE(whatStandsWhere(source, archive),
             (QStringList{QStringLiteral("archive/a_files/pic.png=picture"),
                          QStringLiteral("archive/b_files/pic.png=picture"),
                          QStringLiteral("source/saved.htm=theirs")}));
    QCOMPARE(renames, 4);
}

// Across file systems the page would otherwise be copied out of the archive
// and back for nothing.
void TestFilingUndoFaults::aFolderWhoseNameIsTakenMovesNothing()
{
    const TestFolder source;
    const TestFolder archive;
    archive.write(QStringLiteral("101.htm"), page);
    archive.makeFolder(QStringLiteral("pics_files"));
    const std::optional<FiledPage> filed = recordFiledPage(
        source.path(QStringLiteral("saved.htm")), archive.path(QStringLiteral("101.htm")),
        {{source.path(QStringLiteral("pics_files")), archive.path(QStringLiteral("pics_files"))}});
    QVERIFY(filed.has_value());
    source.makeFolder(QStringLiteral("pics_files"));
    int steps = 0;
    // The listing of the folder for its fingerprint moves nothing.
    const MoveStepFaults faults([&steps](MoveStep step, const NewNamePaths&) {
        steps += step == MoveStep::TreeListed ? 0 : 1;
        return std::error_code();
    });
    const FilingUndo undo = PutFilingBack(
        {source.path(), {*filed}}, [](const QString&) {},
        [](qsizetype, qsizetype) { return true; });
    QCOMPARE(undo.stayed, 1);
    QCOMPARE(steps, 0);
}

// Across file systems the page is copied back; another program renames its
// new page over the filed one meanwhile. The copy is then the filed page's
// only copy: it stays at the old name, and the log says so.
void TestFilingUndoFaults::aPageReplacedAsItCrossesBackKeepsItsOldBytes()
{
    SKIP_UNLESS_ANOTHER_FILE_SYSTEM();
    const TestFolder source;
    const OtherFileSystemFolder other;
    const TestFolder& archive = other;
    archive.write(QStringLiteral("101.htm"), page);
    const QString filed = archive.path(QStringLiteral("101.htm"));
    FiledPage filedPage;
    filedPage.moves.push_back(
        {source.path(QStringLiteral("saved.htm")), filed, fingerprintOf(filed).value()});
    const FilingRecord record{source.path(), {filedPage}};
    const QByteArray theirs("<html>another program's new page</html>");
    bool replaced = false;
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        if (step == MoveStep::CheckSourceUnchanged && !replaced) {
            archive.write(QStringLiteral("~101.htm"), theirs);
            replaced =
                ::rename(encodeFileName(archive.path(QStringLiteral("~101.htm"))).constData(),
                         encodeFileName(filed).constData()) == 0;
        }
        return std::error_code();
    });
    QStringList log;
    const FilingUndo undo = PutFilingBack(
        record, [&log](const QString& line) { log << line; },
        [](qsizetype, qsizetype) { return true; });
    QVERIFY(replaced);
    // The copy kept at the old name is also told among what the move left.
    QCOMPARE(log.size(), 2);
    QVERIFY2(log.front().contains(source.path(QStringLiteral("saved.htm"))),
             qPrintable(log.front()));
    QCOMPARE(log.back(), QStringLiteral("не возвращено: ") + filed +
                             QStringLiteral(": страницу подменили во время переноса; прежняя "
                                            "страница сохранена как saved.htm"));
    QCOMPARE(undo.stayed, 1);
    QCOMPARE(source.contents(QStringLiteral("saved.htm")), page);
    QCOMPARE(archive.contents(QStringLiteral("101.htm")), theirs);
    QCOMPARE(filesIn(source), QStringList{QStringLiteral("saved.htm")});
}

QTEST_GUILESS_MAIN(TestFilingUndoFaults)
#include "tst_filingundofaults.moc"
