/*
 * Checks that a filing plan, made without touching a file, says what the batch then does. Each
 * test fills a source and an archive folder, asks FilingPlanner for a row per page and compares it
 * with the expected text. A listing of both folders before and after the planning has to be the
 * same. One test then runs AnalysePage over the same pages and holds its outcome against the plan;
 * that step comes last because it moves and renames the files.
 */
#include "TestFolder.h"
#include "pages/FilingPlan.h"
#include "pages/PageAnalysis.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace {

// A small page with a link carrying the forum number, and the digital name in the comment right
// after the end marker. The default forum is the 9 that the tests choose, so a page is foreign
// only when a row passes another number.
QByteArray pageNamed(const QByteArray& digitalName, const QByteArray& forum = "9",
                     const QByteArray& body = {})
{
    return "<html><a href=\"/cgi-bin/forum/forum" + forum + ".cgi?read=1\">x</a>\n" + body +
           "<!---end---><!--- " + digitalName + " --->\n</html>";
}

// name=bytes pairs of the source's pages, and "name/" for a folder.
using Files = QList<std::pair<QString, QByteArray>>;

// Entries are made in the order given: a_files/ stands before a_files/x.png, so the folder is
// there when the file is written. The bytes paired with a folder name are ignored.
void make(const TestFolder& folder, const Files& files)
{
    for (const auto& [name, bytes] : files) {
        if (name.endsWith(u'/'))
            folder.makeFolder(name.chopped(1));
        else
            folder.write(name, bytes);
    }
}

// Full paths at every depth, hidden entries too, so a leftover file or an early move shows as a
// difference. Names are compared, not contents.
QStringList everythingIn(const QString& folder)
{
    QStringList entries;
    QDirIterator entry(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (entry.hasNext())
        entries << entry.next();
    // QDirIterator promises no order, and two listings are compared item by item.
    entries.sort();
    return entries;
}

// One planned page as "saved|number|new name|<dst> or nothing|folders|reason".
QString shown(const PlannedPage& page, const QString& destination)
{
    // Empty fields keep their bars, so a row has six fields whatever happens:
    // d.htm|102.htm||||reason has no new name, destination or folders. The empty check keeps a
    // page that stays from reading as <dst> when the destination asked about is empty too.
    return QStringList{page.savedName,
                       page.number,
                       page.newName,
                       page.destination == destination && !destination.isEmpty()
                           ? QStringLiteral("<dst>")
                           : page.destination,
                       page.folders.join(u','),
                       page.reason}
        .join(u'|');
}

} // namespace

class TestFilingPlan : public QObject {
    Q_OBJECT

private slots:
    // Qt Test fills the rows from the slot ending in _data, then runs its namesake once per row,
    // so the two names have to change together.
    void weighsTwoSavesAsTheBatchWould_data();
    void weighsTwoSavesAsTheBatchWould();
    void plansWhatTheBatchDoes_data();
    void plansWhatTheBatchDoes();
};

void TestFilingPlan::plansWhatTheBatchDoes_data()
{
    QTest::addColumn<Files>("source");
    QTest::addColumn<Files>("archive");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QStringList>("plan");

    // One page per case: a.htm has a companion folder, b.htm is of forum 19, which only ends in
    // the chosen 9, c.htm mentions forum 9 but carries no digital name, d.htm meets a file in the
    // archive, and e.htm and f.htm claim the same 103.htm.
    const Files mixed{
        {QStringLiteral("a.htm"), pageNamed("101.htm", "9", "<img src=\"a_files/x.png\">")},
        {QStringLiteral("a_files/"), {}},
        {QStringLiteral("a_files/x.png"), "picture"},
        {QStringLiteral("b.htm"), pageNamed("201.htm", "19")},
        {QStringLiteral("c.htm"), "<html>/cgi-bin/forum/forum9.cgi</html>"},
        {QStringLiteral("d.htm"), pageNamed("102.htm")},
        {QStringLiteral("e.htm"), pageNamed("103.htm")},
        {QStringLiteral("f.htm"), pageNamed("103.htm")},
    };
    // The order counts: e.htm is planned before f.htm and so gets the name both carry.
    const QStringList all{QStringLiteral("a.htm"), QStringLiteral("b.htm"),
                          QStringLiteral("c.htm"), QStringLiteral("d.htm"),
                          QStringLiteral("e.htm"), QStringLiteral("f.htm")};
    const Files taken{{QStringLiteral("102.htm"), "the archive's own"}};
    const QString otherForum = QStringLiteral("b.htm|201.htm||||тема другого форума");
    const QString noNumber = QStringLiteral("c.htm|||||нет цифрового имени");

    // f.htm is refused although no 103.htm exists yet in either folder; the planner has to
    // remember what it promised to e.htm.
    QTest::newRow("renamed and moved")
        << mixed << taken << all << true << true
        << QStringList{QStringLiteral("a.htm|101.htm|101.htm|<dst>|a_files|"),
                       otherForum,
                       noNumber,
                       QStringLiteral("d.htm|102.htm||||в архиве уже есть 102.htm, другой файл"),
                       QStringLiteral("e.htm|103.htm|103.htm|<dst>||"),
                       QStringLiteral("f.htm|103.htm||||имя 103.htm займёт страница e.htm")};
    // Without a move the archive has no say: d.htm may become 102.htm although the archive holds
    // one, and a_files is not listed as travelling with a.htm.
    QTest::newRow("renamed alone")
        << mixed << taken << all << true << false
        << QStringList{QStringLiteral("a.htm|101.htm|101.htm|||"),
                       otherForum,
                       noNumber,
                       QStringLiteral("d.htm|102.htm|102.htm|||"),
                       QStringLiteral("e.htm|103.htm|103.htm|||"),
                       QStringLiteral("f.htm|103.htm||||имя 103.htm займёт страница e.htm")};
    // The number is still read and shown, only the new name and the destination stay empty.
    QTest::newRow("neither chosen")
        << mixed << taken << QStringList{QStringLiteral("a.htm")} << false << false
        << QStringList{QStringLiteral("a.htm|101.htm||||не выбрано ни переименование, ни перенос")};
    QTest::newRow("the number taken in the source folder")
        << Files{{QStringLiteral("a.htm"), pageNamed("101.htm")},
                 {QStringLiteral("101.htm"), "another"}}
        << Files() << QStringList{QStringLiteral("a.htm")} << true << false
        << QStringList{QStringLiteral("a.htm|101.htm||||в каталоге уже есть 101.htm, другой файл")};
    // The archive's a_files is empty and still blocks the page, which then keeps its old name as
    // well: nothing is half done.
    QTest::newRow("the companion folder's name taken in the archive")
        << mixed << Files{{QStringLiteral("a_files/"), {}}} << QStringList{QStringLiteral("a.htm")}
        << true << true
        << QStringList{
               QStringLiteral("a.htm|101.htm||||в архиве уже есть папка a_files, с другими")};
    QTest::newRow("a refused name")
        << Files{{QStringLiteral("a.htm"), pageNamed("index.html")}} << Files()
        << QStringList{QStringLiteral("a.htm")} << true << true
        << QStringList{
               QStringLiteral("a.htm|index.html||||имя index.html оставлено для индекса каталога")};
    // The number is empty because the page could not be read, and the error text becomes the
    // reason instead of ending the plan.
    QTest::newRow("a page gone since the list was filled")
        << Files() << Files() << QStringList{QStringLiteral("gone.htm")} << true << true
        << QStringList{QStringLiteral("gone.htm|||||Cannot open file <src>/gone.htm")};
}

// The plan touches nothing, and the batch then files exactly what it said.
void TestFilingPlan::plansWhatTheBatchDoes()
{
    QFETCH(Files, source);
    QFETCH(Files, archive);
    QFETCH(QStringList, listed);
    QFETCH(bool, rename);
    QFETCH(bool, move);
    QFETCH(QStringList, plan);

    const TestFolder from, to;
    make(from, source);
    make(to, archive);
    const QStringList before = everythingIn(from.path()) + everythingIn(to.path());
    const PageFiling filing =
        PlanPageFiling({from.path(), QStringLiteral("9"), rename, move, to.path()});

    // One planner serves the whole list, since the answer for a later page depends on the names
    // given to earlier ones.
    FilingPlanner planner(filing);
    std::vector<PlannedPage> planned;
    QStringList rows;
    for (const QString& name : listed) {
        planned.push_back(planner.plan(name));
        // A path is composed with the system's separator.
        rows << shown(planned.back(), to.path())
                    .replace(composePath(from.path(), QString()), QStringLiteral("<src>/"));
    }
    QCOMPARE(rows, plan);
    QCOMPARE(everythingIn(from.path()) + everythingIn(to.path()), before);

    const PageFiling batch =
        PlanPageFiling({from.path(), QStringLiteral("9"), rename, move, to.path()});
    // Filed in the order planned, so that e.htm takes 103.htm before f.htm asks for it.
    for (const PlannedPage& page : planned) {
        if (!QFileInfo::exists(from.path(page.savedName)))
            continue; // the batch reports it, as the plan said
        const PageAnalysis analysis = AnalysePage(batch, page.savedName, [](const QString&) {});
        QCOMPARE(analysis.moved, !page.destination.isEmpty());
        QCOMPARE(analysis.foldersMoved, page.folders);
        // A page already saved under its digital name has a new name equal to the old one, and
        // that is no rename.
        const bool renamed = !page.newName.isEmpty() && page.newName != page.savedName;
        QCOMPARE(analysis.renamedItemText.has_value(), renamed && rename);
        if (!page.destination.isEmpty())
            QVERIFY(QFileInfo::exists(to.path(page.newName)));
    }
}

void TestFilingPlan::weighsTwoSavesAsTheBatchWould_data()
{
    QTest::addColumn<bool>("newestToTrash"); // the box ticked
    // A larger number means an older save: 1 against 3 makes the source's save the newer.
    QTest::addColumn<int>("sourceAge");      // days before now
    QTest::addColumn<int>("archiveAge");
    QTest::addColumn<bool>("sameBytes");
    QTest::addColumn<QString>("row");
    QTest::newRow("the source's save newer")
        << true << 1 << 3 << false
        << QStringLiteral("a.htm|101.htm|101.htm|<dst>||старое сохранение из архива — в корзину");
    QTest::newRow("the archive's save newer")
        << true << 3 << 1 << false
        << QStringLiteral("a.htm|101.htm||||в корзину: в архиве более новое сохранение");
    // The source's save is the newer here too, yet it goes to the trash: equal bytes settle the
    // matter before the dates do.
    QTest::newRow("a repeat") << true << 1 << 3 << true
                              << QStringLiteral("a.htm|101.htm||||в корзину: в архиве тот же файл");
    QTest::newRow("equal times decide nothing")
        << true << 2 << 2 << false
        << QStringLiteral("a.htm|101.htm||||в архиве уже есть 101.htm, другой файл");
    // The same ages and bytes as in the first row; without the box the newer date gives no right
    // to replace the archive's file.
    QTest::newRow("the box not ticked")
        << false << 1 << 3 << false
        << QStringLiteral("a.htm|101.htm||||в архиве уже есть 101.htm, другой файл");
}

// The plan shows which save the archive would keep, and touches nothing.
void TestFilingPlan::weighsTwoSavesAsTheBatchWould()
{
    QFETCH(bool, newestToTrash);
    QFETCH(int, sourceAge);
    QFETCH(int, archiveAge);
    QFETCH(bool, sameBytes);
    QFETCH(QString, row);
    const TestFolder from, to;
    const QByteArray page = pageNamed("101.htm");
    make(from, {{QStringLiteral("a.htm"), page}});
    make(to, {{QStringLiteral("101.htm"), sameBytes ? page : page + "<p>fewer posts</p>"}});
    // Read once for both files. With two readings the row of equal ages would get times some
    // milliseconds apart and one save would count as newer.
    const QDateTime now = QDateTime::currentDateTime();
    // QVERIFY leaves the function it stands in by a plain return, so the lambda must return
    // nothing. setFileTime needs the file open.
    const auto age = [&](const QString& path, int days) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite) &&
                file.setFileTime(now.addDays(-days), QFileDevice::FileModificationTime));
    };
    age(from.path(QStringLiteral("a.htm")), sourceAge);
    age(to.path(QStringLiteral("101.htm")), archiveAge);
    // Taken after the dates are set, so the comparison below covers the planning alone.
    const QStringList before = everythingIn(from.path()) + everythingIn(to.path());
    PageFilingChoice choice{from.path(), QStringLiteral("9"), true, true, to.path()};
    choice.newestSaveToTrash = newestToTrash;
    const PageFiling filing = PlanPageFiling(choice); // the planner holds it
    FilingPlanner planner(filing);
    QCOMPARE(shown(planner.plan(QStringLiteral("a.htm")), to.path()), row);
    QCOMPARE(everythingIn(from.path()) + everythingIn(to.path()), before);
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here.
QTEST_GUILESS_MAIN(TestFilingPlan)
#include "tst_filingplan.moc"
