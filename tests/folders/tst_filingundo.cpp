// Putting the last filing back: what goes back, in which order, what stays
// and why, and a stop part-way.

#include "FilingUndoCases.h"
#include "TestFolder.h"
#include "folders/FilingUndo.h"
#include "pages/PageAnalysis.h"
#include "platform/FolderTree.h"

#include <QTest>

using namespace undocases;

namespace {

QByteArray pageNamed(const QByteArray& digitalName)
{
    return "<html><a href=\"/cgi-bin/forum/forum9.cgi?read=1\">x</a>\n<!---end---><!--- " +
           digitalName + " --->\n</html>";
}

PageFiling filingOf(const TestFolder& source, const TestFolder& archive, bool rename, bool move)
{
    PageFilingChoice choice;
    choice.sourceFolder = source.path();
    choice.forumNumber = QStringLiteral("9");
    choice.renameToDigitalName = rename;
    choice.moveToFolder = move;
    choice.destinationFolder = archive.path();
    return PlanPageFiling(choice);
}

// Files the listed names in turn, as a batch does, and keeps what it filed.
FilingRecord fileInTurn(const PageFiling& filing, const QStringList& names)
{
    FilingRecord record{filing.sourceFolder, {}};
    for (const QString& name : names) {
        PageAnalysis analysis = AnalysePage(filing, name, [](const QString&) {});
        if (analysis.filed)
            record.pages.push_back(std::move(*analysis.filed));
    }
    return record;
}

bool goOn(qsizetype, qsizetype)
{
    return true;
}

} // namespace

class TestFilingUndo : public QObject {
    Q_OBJECT

private slots:
    void keepsThePageWhereItWasFiledWhenSomethingChanged_data() { addRows(); }
    void keepsThePageWhereItWasFiledWhenSomethingChanged()
    {
        const TestFolder scratch;
        const TestFolder archive;
        runRow(scratch, archive);
    }
    void putsEachKindOfFilingBack_data();
    void putsEachKindOfFilingBack();
    void putsPagesBackLastFiledFirst();
    void putsAPageAndWhatWentWithItBackTogether_data();
    void putsAPageAndWhatWentWithItBackTogether();
    void aStopLeavesTheRestToPutBack();
    void aFolderThatCannotBeReadWhollyKeepsItsPageFromTheRecord();
};

void TestFilingUndo::putsEachKindOfFilingBack_data()
{
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("archiveHoldsTheNumber"); // so that filing it fails
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QByteArray>("page");
    const QByteArray page = pageNamed("10551.htm");
    QTest::newRow("renamed") << true << false << false << true << page;
    QTest::newRow("moved under its saved name") << false << true << false << true << page;
    QTest::newRow("renamed and moved") << true << true << false << true << page;
    QTest::newRow("refused by the archive, so not renamed")
        << true << true << true << false << page;
    QTest::newRow("only analysed") << false << false << false << false << page;
    // Their page text is not their bytes: the analysis reads line breaks as
    // CR LF and ends the text at a 0 byte, and then reads no further than the
    // block that holds it.
    const QByteArray beyond = page + '\0' + QByteArray(256 * 1024, 'a');
    QTest::newRow("lone line breaks, renamed and moved")
        << true << true << false << true << QByteArray("\r\r\n\n" + page + "\r");
    QTest::newRow("much after a 0 byte, renamed and moved")
        << true << true << false << true << beyond;
    QTest::newRow("much after a 0 byte, renamed") << true << false << false << true << beyond;
}

void TestFilingUndo::putsEachKindOfFilingBack()
{
    QFETCH(bool, rename);
    QFETCH(bool, move);
    QFETCH(bool, archiveHoldsTheNumber);
    QFETCH(bool, recorded);
    QFETCH(QByteArray, page);
    const TestFolder source;
    const TestFolder archive;
    source.write(savedName, page);
    source.write(QStringLiteral("other.htm"), "not of the forum");
    if (archiveHoldsTheNumber)
        archive.write(filedName, "the archive's own page");
    const QStringList archived = filesIn(archive.path());

    const FilingRecord record = fileInTurn(filingOf(source, archive, rename, move), {savedName});
    QCOMPARE(record.pages.size(), recorded ? 1U : 0U);
    const FilingUndo undo = PutFilingBack(
        record, [](const QString&) {}, goOn);
    QCOMPARE(undo.returned, recorded ? 1 : 0);
    QCOMPARE(undo.stayed, 0);
    QCOMPARE(filesIn(source.path()), (QStringList{QStringLiteral("other.htm"), savedName}));
    QCOMPARE(source.contents(savedName), page);
    QCOMPARE(filesIn(archive.path()), archived);
}

// A page renamed to the saved name of a page filed after it can go back only
// once that one has.
void TestFilingUndo::putsPagesBackLastFiledFirst()
{
    const TestFolder source;
    const TestFolder archive;
    source.write(QStringLiteral("b.htm"), pageNamed("c.htm"));
    source.write(QStringLiteral("a.htm"), pageNamed("b.htm"));
    const FilingRecord record = fileInTurn(filingOf(source, archive, true, false),
                                           {QStringLiteral("b.htm"), QStringLiteral("a.htm")});
    QCOMPARE(filesIn(source.path()),
             (QStringList{QStringLiteral("b.htm"), QStringLiteral("c.htm")}));
    QCOMPARE(record.pages.size(), 2U);

    const FilingUndo undo = PutFilingBack(
        record, [](const QString&) {}, goOn);
    QCOMPARE(undo.returned, 2);
    QCOMPARE(source.contents(QStringLiteral("a.htm")), pageNamed("b.htm"));
    QCOMPARE(source.contents(QStringLiteral("b.htm")), pageNamed("c.htm"));
    QCOMPARE(filesIn(source.path()),
             (QStringList{QStringLiteral("a.htm"), QStringLiteral("b.htm")}));
}

void TestFilingUndo::putsAPageAndWhatWentWithItBackTogether_data()
{
    QTest::addColumn<QString>("taken");   // the old name someone has taken since, if any
    QTest::addColumn<QString>("changed"); // the filed file changed since, if any
    QTest::newRow("both free") << QString() << QString();
    QTest::newRow("the page's old name taken") << QStringLiteral("page.htm") << QString();
    QTest::newRow("the companion's old name taken") << QStringLiteral("page.txt") << QString();
    QTest::newRow("the companion changed") << QString() << QStringLiteral("1.txt");
}

// Each filed file goes back, the last moved first, or none does.
void TestFilingUndo::putsAPageAndWhatWentWithItBackTogether()
{
    QFETCH(QString, taken);
    QFETCH(QString, changed);
    const TestFolder source;
    const TestFolder archive;
    archive.write(QStringLiteral("1.htm"), "the page");
    archive.write(QStringLiteral("1.txt"), "what went with it");
    FiledPage page;
    for (const QString& name : {QStringLiteral("htm"), QStringLiteral("txt")}) {
        const QString filed = archive.path(QStringLiteral("1.") + name);
        page.moves.push_back(
            {source.path(QStringLiteral("page.") + name), filed, fingerprintOf(filed).value()});
    }
    if (!taken.isEmpty())
        source.write(taken, "someone else's");
    if (!changed.isEmpty())
        archive.write(changed, "changed since");
    QStringList log;
    const FilingUndo undo = PutFilingBack(
        {source.path(), {page}}, [&log](const QString& line) { log << line; }, goOn);

    const bool back = taken.isEmpty() && changed.isEmpty();
    QCOMPARE(undo.returned, back ? 1 : 0);
    const QStringList filed{QStringLiteral("1.htm"), QStringLiteral("1.txt")};
    const QStringList saved{QStringLiteral("page.htm"), QStringLiteral("page.txt")};
    QCOMPARE(filesIn(archive.path()), back ? QStringList() : filed);
    QCOMPARE(filesIn(source.path()), back              ? saved
                                     : taken.isEmpty() ? QStringList()
                                                       : QStringList{taken});
    QCOMPARE(log.size(), back ? 2 : 1);
    if (!taken.isEmpty())
        QVERIFY2(log.constFirst().endsWith(QStringLiteral("имя ") + taken +
                                           QStringLiteral(" уже занято")),
                 qPrintable(log.constFirst()));
}

void TestFilingUndo::aStopLeavesTheRestToPutBack()
{
    const TestFolder source;
    const TestFolder archive;
    const QStringList names{QStringLiteral("x.htm"), QStringLiteral("y.htm"),
                            QStringLiteral("z.htm")};
    for (qsizetype at = 0; at < names.size(); ++at)
        source.write(names[at], pageNamed(QByteArray::number(at + 1) + ".htm"));
    const FilingRecord record = fileInTurn(filingOf(source, archive, true, true), names);
    QCOMPARE(record.pages.size(), 3U);

    QList<qsizetype> paced;
    const FilingUndo stopped = PutFilingBack(
        record, [](const QString&) {},
        [&paced](qsizetype done, qsizetype total) {
            paced << done;
            return done < 1 || total < 0;
        });
    QCOMPARE(paced, QList<qsizetype>{1});
    QCOMPARE(stopped.returned, 1);
    // The last filed went back first.
    QCOMPARE(filesIn(source.path()), QStringList{QStringLiteral("z.htm")});
    QCOMPARE(stopped.left.sourceFolder, record.sourceFolder);
    QCOMPARE(stopped.left.pages.size(), 2U);

    const FilingUndo rest = PutFilingBack(
        stopped.left, [](const QString&) {}, goOn);
    QCOMPARE(rest.returned, 2);
    QVERIFY(rest.left.pages.empty());
    QCOMPARE(filesIn(source.path()), names);
    QCOMPARE(filesIn(archive.path()), QStringList());
}

// Without its folder's proof the page would go back alone and lose it.
void TestFilingUndo::aFolderThatCannotBeReadWhollyKeepsItsPageFromTheRecord()
{
    const TestFolder source;
    const TestFolder archive;
    archive.write(QStringLiteral("1.htm"), "the page");
    QString deep = QStringLiteral("pics_files");
    archive.makeFolder(deep);
    for (int depth = 0; depth <= maxTreeDepth; ++depth) {
        deep += QStringLiteral("/d");
        archive.makeFolder(deep);
    }
    const MovedFolder folder{source.path(QStringLiteral("pics_files")),
                             archive.path(QStringLiteral("pics_files"))};
    QVERIFY(!treeFingerprintOf(folder.filedPath).has_value());
    QVERIFY(!recordFiledPage(source.path(QStringLiteral("1.htm")),
                             archive.path(QStringLiteral("1.htm")), {folder})
                 .has_value());
    // The same page with a folder that can be read is recorded, folder and all.
    testfiles::removeTree(archive.path(QStringLiteral("pics_files/d")));
    const std::optional<FiledPage> filed = recordFiledPage(
        source.path(QStringLiteral("1.htm")), archive.path(QStringLiteral("1.htm")), {folder});
    QVERIFY(filed.has_value());
    QCOMPARE(filed->moves.size(), 2U);
    QVERIFY(filed->moves.back().isFolder);
}

QTEST_GUILESS_MAIN(TestFilingUndo)
#include "tst_filingundo.moc"
