// Putting a filing back while the world goes wrong: a page written to between
// its check and its move, and moves that fail, each keeping the page where it
// was filed.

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
    void aFolderWhoseNameIsTakenMovesNothing();
    void aPageReplacedAsItCrossesBackKeepsItsOldBytes();
};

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
    QCOMPARE(filed.putBack(),
             QStringList{filed.stayLine(QStringLiteral("страница изменилась во время возврата"))});
    QVERIFY(written);
    QCOMPARE(filesIn(filed.source), QStringList());
    QCOMPARE(filed.archive.contents(QStringLiteral("101.htm")),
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
// first moves the page, the second the folder, a third files the page again.
enum class AtRename { Passes, TakesTheFolderName, WritesIntoTheFolder, Fails };
Q_DECLARE_METATYPE(AtRename)

void TestFilingUndoFaults::aFolderThatCannotGoBackKeepsItsPage_data()
{
    QTest::addColumn<AtRename>("atFirst");
    QTest::addColumn<AtRename>("atSecond");
    QTest::addColumn<AtRename>("atThird");
    QTest::addColumn<QStringList>("log"); // "%1" the archive, "%2" the source
    QTest::addColumn<bool>("pageInTheArchive");
    const QString stay = QStringLiteral("не возвращено: %1/pics_files: ");
    QTest::newRow("its old name taken as the page went back")
        << AtRename::TakesTheFolderName << AtRename::Passes << AtRename::Passes
        << QStringList{stay + QStringLiteral("имя pics_files уже занято")} << true;
    QTest::newRow("its move fails") << AtRename::Passes << AtRename::Fails << AtRename::Passes
                                    << QStringList{stay + QStringLiteral("диск заполнен")} << true;
    QTest::newRow("written into as it went back")
        << AtRename::Passes << AtRename::WritesIntoTheFolder << AtRename::Passes
        << QStringList{stay + QStringLiteral("папка pics_files изменилась во время возврата")}
        << true;
    // Then what stands where is told: the page where it was saved, its
    // folder in the archive.
    QTest::newRow("the page cannot be filed again either")
        << AtRename::Passes << AtRename::Fails << AtRename::Fails
        << QStringList{stay + QStringLiteral("диск заполнен"),
                       QStringLiteral("остался на старом месте: %2/saved.htm: диск заполнен")}
        << false;
}

void TestFilingUndoFaults::aFolderThatCannotGoBackKeepsItsPage()
{
    QFETCH(AtRename, atFirst);
    QFETCH(AtRename, atSecond);
    QFETCH(AtRename, atThird);
    QFETCH(QStringList, log);
    QFETCH(bool, pageInTheArchive);
    const TestFolder source;
    const TestFolder archive;
    archive.write(QStringLiteral("101.htm"), page);
    archive.makeFolder(QStringLiteral("pics_files"));
    archive.write(QStringLiteral("pics_files/pic.png"), "picture");
    const std::optional<FiledPage> filed = recordFiledPage(
        source.path(QStringLiteral("saved.htm")), archive.path(QStringLiteral("101.htm")),
        {{source.path(QStringLiteral("pics_files")), archive.path(QStringLiteral("pics_files"))}});
    QVERIFY(filed.has_value());
    QCOMPARE(filed->moves.size(), 2U);

    int renames = 0;
    const MoveStepFaults faults([&](MoveStep step, const NewNamePaths&) {
        if (step != MoveStep::Rename)
            return std::error_code();
        const std::array<AtRename, 3> plan{atFirst, atSecond, atThird};
        switch (renames < 3 ? plan[std::size_t(renames++)] : AtRename::Passes) {
        case AtRename::Passes:
            break;
        case AtRename::TakesTheFolderName:
            source.makeFolder(QStringLiteral("pics_files"));
            break;
        case AtRename::WritesIntoTheFolder:
            archive.write(QStringLiteral("pics_files/new.png"), "another program's");
            break;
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
    for (QString& line : log)
        line.replace(QStringLiteral("%1"), archive.path())
            .replace(QStringLiteral("%2"), source.path());
    QCOMPARE(lines, log);
    QCOMPARE(filesIn(archive),
             pageInTheArchive ? QStringList{QStringLiteral("101.htm")} : QStringList());
    QCOMPARE(filesIn(source),
             pageInTheArchive ? QStringList() : QStringList{QStringLiteral("saved.htm")});
    QCOMPARE(archive.contents(QStringLiteral("pics_files/pic.png")), QByteArray("picture"));
    // Only a name another program took stands where the folder was saved.
    QCOMPARE(source.exists(QStringLiteral("pics_files")), atFirst == AtRename::TakesTheFolderName);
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
