#include "TestFolder.h"
#include "platform/FileSearch.h"

#include <QTest>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

const QString pageMask = QStringLiteral("*.htm?");

// The names a search finds, sorted; a search that broke off fails the test.
QStringList sortedFinds(const QString& folder, const QString& mask = pageMask)
{
    std::optional<QStringList> found = findFiles(folder, mask);
    if (!found) {
        QTest::qFail("the search broke off", __FILE__, __LINE__);
        return {QStringLiteral("<broke off>")};
    }
    found->sort();
    return *found;
}

} // namespace

class TestFileSearch : public QObject {
    Q_OBJECT

private slots:
    void matchesThePageMask_data();
    void matchesThePageMask();
    void findsFilesAndFoldersOnly();
    void findsNamesThatAreNotUtf8();
    void deliversNamesAsNtfsOrdersThem_data();
    void deliversNamesAsNtfsOrdersThem();
    void deliversAFolderInNameOrder();
    void searchesTheFolderAsTyped_data();
    void searchesTheFolderAsTyped();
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

void TestFileSearch::findsFilesAndFoldersOnly()
{
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), "a");
    folder.write(QStringLiteral(".hidden.html"), "h");
    folder.write(QStringLiteral("unreadable.htm"), "u");
    QVERIFY(::chmod(encodeFileName(folder.path(QStringLiteral("unreadable.htm"))).constData(), 0) ==
            0);
    folder.write(QStringLiteral("notes.txt"), "n");
    folder.makeFolder(QStringLiteral("pics.html"));
    QVERIFY(::symlink("a.htm",
                      encodeFileName(folder.path(QStringLiteral("link.htm"))).constData()) == 0);
    QVERIFY(::mkfifo(encodeFileName(folder.path(QStringLiteral("pipe.htm"))).constData(), 0644) ==
            0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = encodeFileName(folder.path(QStringLiteral("sock.htm")));
    if (socketPath.size() < qsizetype(sizeof address.sun_path)) {
        qstrcpy(address.sun_path, socketPath.constData());
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    }
    ::close(listener);

    QCOMPARE(sortedFinds(folder.path()),
             (QStringList{QStringLiteral(".hidden.html"), QStringLiteral("a.htm"),
                          QStringLiteral("pics.html"), QStringLiteral("unreadable.htm")}));
}

void TestFileSearch::findsNamesThatAreNotUtf8()
{
    const TestFolder folder;
    const QString name = decodeFileName("\xd2\xe5\xec\xe0 \"#%.htm");
    folder.write(name, "page");
    const QStringList found = sortedFinds(folder.path());
    QCOMPARE(found, QStringList{name});
    QCOMPARE(TestFolder::read(folder.path(found.first())), QByteArray("page"));
}

void TestFileSearch::deliversNamesAsNtfsOrdersThem_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    const auto pair = [](const char* row, const QString& first, const QString& second) {
        QTest::newRow(row) << first << second;
    };
    pair("case is ignored", QStringLiteral("a.htm"), QStringLiteral("B.htm"));
    pair("a tie in case goes by the units", QStringLiteral("A.htm"), QStringLiteral("a.htm"));
    pair("letters compare upper-cased", QStringLiteral("b.htm"), QStringLiteral("_b.htm"));
    pair("digits are not numbers", QStringLiteral("10.htm"), QStringLiteral("9.htm"));
    pair("a shorter name first", QStringLiteral("ab.htm"), QStringLiteral("ab1.htm"));
    pair("Latin before Cyrillic", QStringLiteral("z.htm"), QStringLiteral("а.htm"));
    pair("Cyrillic case is ignored", QStringLiteral("б.htm"), QStringLiteral("В.htm"));
    pair("Ё comes before А", QStringLiteral("ё.htm"), QStringLiteral("А.htm"));
    // U+1F600 is D83D DE00 in UTF-16: before U+FF21, though it is the
    // larger code point.
    pair("a surrogate pair by its units", QString::fromUcs4(U"\U0001F600.htm"),
         QStringLiteral("Ａ.htm"));
}

void TestFileSearch::deliversNamesAsNtfsOrdersThem()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Made in both orders, so neither the order of making nor its reverse
    // passes for the right one.
    for (const bool firstMadeFirst : {true, false}) {
        const TestFolder folder;
        folder.write(firstMadeFirst ? first : second, "page");
        folder.write(firstMadeFirst ? second : first, "page");
        QCOMPARE(findFiles(folder.path(), pageMask), std::optional(QStringList{first, second}));
    }
}

void TestFileSearch::deliversAFolderInNameOrder()
{
    // More names than a hash order would give in order by chance.
    const QStringList ordered{QStringLiteral("001.htm"),
                              QStringLiteral("1.HTM"),
                              QStringLiteral("100.htm"),
                              QStringLiteral("2.html"),
                              QStringLiteral("Alpha.htm"),
                              QStringLiteral("alpha.htm"),
                              QStringLiteral("beta.htm"),
                              QStringLiteral("Gamma.htm"),
                              QStringLiteral("_x.htm"),
                              QStringLiteral("ёлка.htm"),
                              QStringLiteral("Арбуз.htm"),
                              QStringLiteral("арбуз.htm"),
                              QStringLiteral("Дыня.htm"),
                              QStringLiteral("яблоко.htm"),
                              QString::fromUcs4(U"\U0001F600.htm")};
    const TestFolder folder;
    for (const qsizetype at : {7, 2, 12, 0, 9, 14, 4, 11, 1, 13, 6, 3, 10, 8, 5})
        folder.write(ordered[at], "page");
    QCOMPARE(findFiles(folder.path(), pageMask), std::optional(ordered));
}

void TestFileSearch::searchesTheFolderAsTyped_data()
{
    QTest::addColumn<QString>("typed"); // "%1" stands for the test folder
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("found");
    const QStringList page{QStringLiteral("a.htm")};
    QTest::newRow("plain") << QStringLiteral("%1") << pageMask << page;
    QTest::newRow("a trailing separator doubles") << QStringLiteral("%1/") << pageMask << page;
    QTest::newRow("a dot folder") << QStringLiteral("%1/.") << pageMask << page;
    QTest::newRow("an empty text is the root")
        << QString() << QStringLiteral("etc") << QStringList{QStringLiteral("etc")};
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

void TestFileSearch::findsNothingInAMissingFolder()
{
    const TestFolder folder;
    QCOMPARE(findFiles(folder.path(QStringLiteral("missing")), pageMask),
             std::optional(QStringList()));
    folder.write(QStringLiteral("file.htm"), "x");
    QCOMPARE(findFiles(folder.path(QStringLiteral("file.htm")), pageMask),
             std::optional(QStringList()));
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
