#include "SortedFinds.h"
#include "TestFolder.h"
#include "platform/FileSearch.h"

#include <QDir>
#include <QTest>

#include <cerrno>

class TestFileSearch : public QObject {
    Q_OBJECT

private slots:
    void matchesThePageMask_data();
    void matchesThePageMask();
    void searchesTheFolderAsTyped_data();
    void searchesTheFolderAsTyped();
    void findsByAMaskThatBeginsWithText_data();
    void findsByAMaskThatBeginsWithText();
    void findsEachMaskInOneReading_data();
    void findsEachMaskInOneReading();
    void findsNoListsInAFolderThatBreaksOff();
    void findsNothingInAMissingFolder();
    void findsNothingInAFolderThatBreaksOff_data();
    void findsNothingInAFolderThatBreaksOff();
    void anEarlierErrorDoesNotBreakASearchOff();
};

void TestFileSearch::matchesThePageMask_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("a.htm") << QStringLiteral("a.htm") << true;
    QTest::newRow("b.html") << QStringLiteral("b.html") << true;
    QTest::newRow("upper case") << QStringLiteral("C.HTM") << true;
    QTest::newRow("two dots") << QStringLiteral("x.y.htm") << true;
    QTest::newRow("any fifth letter") << QStringLiteral("d.htmx") << true;
    QTest::newRow("a Cyrillic fifth letter") << QStringLiteral("d.htmж") << true;
    QTest::newRow("an emoji is one character") << QString::fromUcs4(U"d.htm\U0001F600") << true;
    QTest::newRow("nothing before the dot") << QStringLiteral(".htm") << true;
    QTest::newRow("too short") << QStringLiteral("e.ht") << false;
    QTest::newRow("backup") << QStringLiteral("g.htm.bak") << false;
    QTest::newRow("two more letters") << QStringLiteral("f.htmls") << false;
    QTest::newRow("no dot") << QStringLiteral("xhtml") << false;
}

void TestFileSearch::matchesThePageMask()
{
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(matchesWildcard(name, QStringLiteral("*.htm?")), matches);
}

void TestFileSearch::searchesTheFolderAsTyped_data()
{
    QTest::addColumn<QString>("typed"); // "%1" stands for the test folder
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("found");
    const QStringList page{QStringLiteral("a.htm")};
    const QString separator = QDir::separator();
    QTest::newRow("plain") << QStringLiteral("%1") << pageMask << page;
    QTest::newRow("a trailing separator doubles")
        << QStringLiteral("%1") + separator << pageMask << page;
    QTest::newRow("a dot folder") << QStringLiteral("%1") + separator + QLatin1Char('.') << pageMask
                                  << page;
    // The root of the current folder's drive holds the current folder's top.
    const QString top = QDir::currentPath().section(QLatin1Char('/'), 1, 1);
    QTest::newRow("an empty text is the root") << QString() << top << QStringList{top};
}

void TestFileSearch::searchesTheFolderAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, mask);
    QFETCH(QStringList, found);
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), "a");
    QCOMPARE(sortedFinds(typed.isEmpty() ? typed : typed.arg(folder.path()), mask), found);
}

void TestFileSearch::findsByAMaskThatBeginsWithText_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("found");
    // The folder holds every name below; each row names those it finds.
    QTest::newRow("working files")
        << QStringLiteral(".moving-*")
        << QStringList{QStringLiteral(".MOVING-B.HTM-Z1"), QStringLiteral(".moving-a.htm-x9")};
    QTest::newRow("upper-case text")
        << QStringLiteral(".MOVING-A*") << QStringList{QStringLiteral(".moving-a.htm-x9")};
    QTest::newRow("a digit first")
        << QStringLiteral("1?.HTM")
        << QStringList{QStringLiteral("1.htm"), QStringLiteral("12.htm")};
    QTest::newRow("a Cyrillic letter first")
        << QStringLiteral("ж*") << QStringList{QStringLiteral("Жук.htm")};
    QTest::newRow("a sign beyond ASCII first")
        << QStringLiteral("№*") << QStringList{QStringLiteral("№1.htm")};
    QTest::newRow("a dot after a wildcard")
        << QStringLiteral("?.moving-*")
        << QStringList{QStringLiteral(".MOVING-B.HTM-Z1"), QStringLiteral(".moving-a.htm-x9"),
                       QStringLiteral("x.moving-c.htm")};
}

void TestFileSearch::findsByAMaskThatBeginsWithText()
{
    QFETCH(QString, mask);
    QFETCH(QStringList, found);
    const TestFolder folder;
    for (const char16_t* const name :
         {u".moving-a.htm-x9", u".MOVING-B.HTM-Z1", u"x.moving-c.htm", u"moving-d.htm", u"12.htm",
          u"1.htm", u"21.htm", u"Жук.htm", u"№1.htm"})
        folder.write(QString::fromUtf16(name), "page");
    QCOMPARE(sortedFinds(folder.path(), mask), found);
}

void TestFileSearch::findsEachMaskInOneReading_data()
{
    QTest::addColumn<QStringList>("masks");
    QTest::addColumn<QList<QStringList>>("found"); // one sorted list per mask
    const QString working = QStringLiteral(".moving-*");
    const QString drafts = QStringLiteral(".index.html-draft-*");
    const QStringList pages{QStringLiteral("1.htm"), QStringLiteral("b.HTML")};
    const QStringList workingFiles{QStringLiteral(".MOVING-B.HTM-Z1"),
                                   QStringLiteral(".moving-a.htm-x9")};
    const QStringList draftFiles{QStringLiteral(".index.html-draft-1f0c93ab")};
    QTest::newRow("one mask") << QStringList{pageMask} << QList<QStringList>{pages};
    QTest::newRow("the hidden kinds")
        << QStringList{working, drafts} << QList<QStringList>{workingFiles, draftFiles};
    QTest::newRow("pages and hidden kinds, in the masks' order")
        << QStringList{drafts, pageMask, working}
        << QList<QStringList>{draftFiles, pages, workingFiles};
    // A name two masks find is in both lists.
    QTest::newRow("a name two masks find")
        << QStringList{QStringLiteral("1*"), pageMask}
        << QList<QStringList>{{QStringLiteral("1-folder"), QStringLiteral("1.htm")}, pages};
    QTest::newRow("a mask that finds nothing")
        << QStringList{QStringLiteral("*.txt"), working} << QList<QStringList>{{}, workingFiles};
    QTest::newRow("no masks") << QStringList() << QList<QStringList>();
}

void TestFileSearch::findsEachMaskInOneReading()
{
    QFETCH(QStringList, masks);
    QFETCH(QList<QStringList>, found);
    const TestFolder folder;
    for (const char16_t* const name :
         {u"1.htm", u"b.HTML", u".moving-a.htm-x9", u".MOVING-B.HTM-Z1",
          u".index.html-draft-1f0c93ab", u"notes.doc"})
        folder.write(QString::fromUtf16(name), "page");
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("1-folder")));
    std::optional<std::vector<QStringList>> lists = findFilesByMasks(folder.path(), masks);
    QVERIFY(lists);
    QList<QStringList> sorted;
    for (QStringList& names : *lists) {
        names.sort();
        sorted << names;
    }
    QCOMPARE(sorted, found);
}

void TestFileSearch::findsNoListsInAFolderThatBreaksOff()
{
    const TestFolder folder;
    folder.write(QStringLiteral("1.htm"), "page");
    folder.write(QStringLiteral(".moving-1.htm-x9"), "page");
    const FolderReadFailureForTests failure(3, EIO);
    QCOMPARE(findFilesByMasks(folder.path(), {pageMask, QStringLiteral(".moving-*")}),
             std::nullopt);
}

void TestFileSearch::findsNothingInAMissingFolder()
{
    const TestFolder folder;
    QCOMPARE(findFiles(folder.path(QStringLiteral("missing")), pageMask),
             std::optional(QStringList()));
    folder.write(QStringLiteral("file.htm"), "x");
    QCOMPARE(findFiles(folder.path(QStringLiteral("file.htm")), pageMask),
             std::optional(QStringList()));
    QCOMPARE(findFilesByMasks(folder.path(QStringLiteral("missing")), {pageMask, pageMask}),
             std::optional(std::vector<QStringList>(2)));
}

void TestFileSearch::findsNothingInAFolderThatBreaksOff_data()
{
    // The folder holds ".", ".." and four pages, six entries in all.
    QTest::addColumn<int>("entries"); // read before the folder fails
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("complete");
    QTest::newRow("at the first entry") << 0 << EIO << false;
    QTest::newRow("part-way") << 3 << EIO << false;
    QTest::newRow("removed while read") << 3 << ENOENT << false;
    QTest::newRow("where the end would be told") << 6 << EIO << false;
    QTest::newRow("only after the end") << 7 << EIO << true;
}

void TestFileSearch::findsNothingInAFolderThatBreaksOff()
{
    QFETCH(int, entries);
    QFETCH(int, error);
    QFETCH(bool, complete);
    const TestFolder folder;
    const QStringList pages{QStringLiteral("1.htm"), QStringLiteral("2.htm"),
                            QStringLiteral("3.htm"), QStringLiteral("4.htm")};
    for (const QString& name : pages)
        folder.write(name, "page");

    const FolderReadFailureForTests failure(entries, error);
    const std::optional<QStringList> found = findFiles(folder.path(), pageMask);
    QCOMPARE(found.has_value(), complete);
    if (complete)
        QCOMPARE(sortedFinds(folder.path()), pages);
}

void TestFileSearch::anEarlierErrorDoesNotBreakASearchOff()
{
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), "a");
    // readdir tells an error from the end only by errno, so whatever errno
    // held before must not count.
    errno = EIO;
    QCOMPARE(findFiles(folder.path(), pageMask),
             std::optional(QStringList{QStringLiteral("a.htm")}));
}

QTEST_APPLESS_MAIN(TestFileSearch)
#include "tst_filesearch.moc"
