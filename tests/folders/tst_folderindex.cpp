// The folder index on every system: its exact bytes, one entry per page, a
// file at its name that is no index kept, the old index kept when the folder
// cannot be read to the end. What only POSIX has (modes, links, a file size
// limit, names as bytes, the system's own messages) is in posix/.

#include "FolderIndexTesting.h"
#include "TestFolder.h"
#include "folders/FolderIndex.h"
#include "platform/FileSearch.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTest>

#include <cerrno>

namespace {

// Everything in a folder, name by name: a file's bytes or a mark for a
// folder. Comparing two of them shows what a run changed.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    const QFileInfoList items = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        entries[item.fileName()] =
            item.isDir()
                ? "<folder " + QByteArray::number(snapshot(item.filePath()).size()) + " entries>"
                : TestFolder::read(item.filePath());
    }
    return entries;
}

} // namespace

class TestFolderIndex : public QObject {
    Q_OBJECT

private slots:
    void writesTheExactBytes_data();
    void writesTheExactBytes();
    void writesOneEntryPerPage_data();
    void writesOneEntryPerPage();
    void logsOnlyOnceTheIndexIsInPlace();
    void neverReplacesWhatIsNotAnIndex_data();
    void neverReplacesWhatIsNotAnIndex();
    void keepsTheOldIndexWhenTheFolderBreaksOff_data();
    void keepsTheOldIndexWhenTheFolderBreaksOff();
};

void TestFolderIndex::writesTheExactBytes_data()
{
    QTest::addColumn<QString>("forum");
    QTest::addColumn<bool>("withPage");
    QTest::addColumn<int>("linkText");
    QTest::addColumn<QByteArray>("index");

    const QByteArray page = entry("12345.htm", temaCp1251);
    QTest::newRow("titles") << QStringLiteral("9") << true << int(IndexLinkText::PageTitle)
                            << heading9 + page;
    QTest::newRow("base names") << QStringLiteral("9") << true << int(IndexLinkText::BaseName)
                                << heading9 + entry("12345.htm", "12345");
    QTest::newRow("no pages: the heading alone")
        << QStringLiteral("9") << false << int(IndexLinkText::PageTitle) << heading9;
    QByteArray blank = heading9;
    QTest::newRow("empty forum number: two blanks")
        << QString() << true << int(IndexLinkText::PageTitle) << blank.replace(" 9 ", "  ") + page;
    QByteArray asTyped = heading9;
    QTest::newRow("forum number without the blanks around it")
        << QStringLiteral(" \t9 <b>\r\n") << true << int(IndexLinkText::PageTitle)
        << asTyped.replace(" 9 ", " 9 <b> ") + page;
    QByteArray foreign = heading9;
    QTest::newRow("forum number the code page lacks")
        << QStringLiteral("\u0669") << true << int(IndexLinkText::PageTitle)
        << foreign.replace(" 9 ", " &#1641; ") + page;
}

void TestFolderIndex::writesTheExactBytes()
{
    QFETCH(QString, forum);
    QFETCH(bool, withPage);
    QFETCH(int, linkText);
    QFETCH(QByteArray, index);
    const TestFolder folder;
    if (withPage)
        folder.write(QStringLiteral("12345.htm"), "<html><title>" + temaCp1251 + "</title>");
    const IndexRun run = writeIndex(folder.path(), IndexLinkText(linkText), forum);
    QCOMPARE(run.error, QString());
    QCOMPARE(folder.contents(indexName), index);
    QCOMPARE(run.log, QStringList{logLine(folder.path(), withPage ? 1 : 0)});
}

void TestFolderIndex::writesOneEntryPerPage_data()
{
    QTest::addColumn<QByteArray>("name"); // the file system's bytes
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("href");
    QTest::addColumn<QByteArray>("baseText");
    QTest::addColumn<QByteArray>("titleText");

    const QByteArray tema = "<title>" + temaCp1251 + "</title>";
    QTest::newRow("digital name") << QByteArray("12345.htm") << tema << QByteArray("12345.htm")
                                  << QByteArray("12345") << temaCp1251;
    QTest::newRow("two dots") << QByteArray("a.b.html") << QByteArray("<title>B</title>")
                              << QByteArray("a.b.html") << QByteArray("a") << QByteArray("B");
    QTest::newRow("no title") << QByteArray("n.htm") << QByteArray("<p>text") << QByteArray("n.htm")
                              << QByteArray("n") << QByteArray("n");
    QTest::newRow("unterminated title")
        << QByteArray("u.htm") << QByteArray("<title>Foo") << QByteArray("u.htm") << QByteArray("u")
        << QByteArray("u");
    QTest::newRow("empty title") << QByteArray("e.htm") << QByteArray("<title></title>")
                                 << QByteArray("e.htm") << QByteArray("e") << QByteArray();
    QTest::newRow("title over several lines")
        << QByteArray("l.htm") << QByteArray("<title>\n Foo\r\n bar\rbaz\n</title>")
        << QByteArray("l.htm") << QByteArray("l") << QByteArray("Foo barbaz");
    QTest::newRow("title far down the page")
        << QByteArray("f.htm") << QByteArray(70000, 'x') + "<title>Far</title>"
        << QByteArray("f.htm") << QByteArray("f") << QByteArray("Far");
    QTest::newRow("markup characters in a title read as in the title")
        << QByteArray("m.htm") << QByteArray("<title>a<b> &amp; & \"c\"</title>")
        << QByteArray("m.htm") << QByteArray("m") << QByteArray("a&lt;b> &amp; & \"c\"");
    QTest::newRow("a script in a title stays text")
        << QByteArray("s.htm") << QByteArray("<title><script>alert(1)</script></title>")
        << QByteArray("s.htm") << QByteArray("s") << QByteArray("&lt;script>alert(1)&lt;/script>");
    QTest::newRow("a title of nothing but <")
        << QByteArray("t.htm") << "<title>" + QByteArray(5000, '<') + "</title>"
        << QByteArray("t.htm") << QByteArray("t") << QByteArray("&lt;").repeated(5000);
    QTest::newRow("utf-8 page") << QByteArray("8.htm")
                                << "<meta charset=utf-8><title>" + temaUtf8 + "</title>"
                                << QByteArray("8.htm") << QByteArray("8") << temaCp1251;
    QTest::newRow("index.htm is an ordinary page")
        << QByteArray("index.htm") << tema << QByteArray("index.htm") << QByteArray("index")
        << temaCp1251;
    QTest::newRow("hidden page") << QByteArray(".h.htm") << tema << QByteArray(".h.htm")
                                 << QByteArray() << temaCp1251;
    QTest::newRow("cyrillic file name")
        << temaUtf8 + ".htm" << QByteArray("<p>") << QByteArray("%D0%A2%D0%B5%D0%BC%D0%B0.htm")
        << temaCp1251 << temaCp1251;
    QTest::newRow("letters the code page lacks")
        << QByteArray("\xE6\x97\xA5-\xE2\x82\xAC.htm") << QByteArray("<p>")
        << QByteArray("%E6%97%A5-%E2%82%AC.htm") << QByteArray("&#26085;-\x88")
        << QByteArray("&#26085;-\x88");
    QTest::newRow("bytes that are not utf-8")
        << QByteArray("\xD2\xE5\xEC\xE0.htm") << QByteArray("<p>") << QByteArray("%D2%E5%EC%E0.htm")
        << QByteArray("&#65533;&#65533;&#65533;&#65533;")
        << QByteArray("&#65533;&#65533;&#65533;&#65533;");
    QTest::newRow("blanks and markup in the name")
        << QByteArray("a b\"<c>&.htm") << QByteArray("<p>") << QByteArray("a%20b%22%3Cc%3E%26.htm")
        << QByteArray("a b\"&lt;c>&amp;") << QByteArray("a b\"&lt;c>&amp;");
}

void TestFolderIndex::writesOneEntryPerPage()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, href);
    QFETCH(QByteArray, baseText);
    QFETCH(QByteArray, titleText);
    const TestFolder folder;
    try {
        folder.write(decodeFileName(name), page);
    } catch (const TestSetupError& error) {
        // Windows names hold no quotes or angle brackets, nor bytes outside UTF-16.
        if (!name.contains('"') && !name.contains('<') && QString::fromUtf8(name).toUtf8() == name)
            throw;
        QSKIP(error.what());
    }

    const IndexRun bases = writeIndex(folder.path(), IndexLinkText::BaseName);
    QCOMPARE(bases.error, QString());
    const QByteArray baseIndex = folder.contents(indexName);
    const IndexRun titles = writeIndex(folder.path(), IndexLinkText::PageTitle);
    QCOMPARE(titles.error, QString());
    const QByteArray titleIndex = folder.contents(indexName);

    QCOMPARE(baseIndex, heading9 + entry(href, baseText));
    QCOMPARE(titleIndex, heading9 + entry(href, titleText));
    QCOMPARE(bases.log, QStringList{logLine(folder.path(), 1)});
    QCOMPARE(titles.log, bases.log);
}

void TestFolderIndex::logsOnlyOnceTheIndexIsInPlace()
{
    const TestFolder folder;
    folder.write(QStringLiteral("12345.htm"), "<title>" + temaCp1251 + "</title>");
    folder.write(indexName, oldIndex);
    QByteArray indexWhenLogged;
    QCOMPARE(
        WriteFolderIndex(
            FolderIndexInput{folder.path(), QStringLiteral("9"), date, IndexLinkText::PageTitle},
            [&](const QString&) { indexWhenLogged = folder.contents(indexName); }),
        FolderIndexOutcome::Written);
    QCOMPARE(indexWhenLogged, heading9 + entry("12345.htm", temaCp1251));
}

void TestFolderIndex::neverReplacesWhatIsNotAnIndex_data()
{
    QTest::addColumn<QByteArray>("atIndexName"); // "<folder>" for a folder
    QTest::addColumn<bool>("isAnIndex");
    const QByteArray start("<h2>\xD4\xEE\xF0\xF3\xEC "); // "<h2>Форум " in Windows-1251
    QTest::newRow("a saved page") << aSavedPage << false;
    QTest::newRow("an empty file") << QByteArray() << false;
    QTest::newRow("a file shorter than the heading's start") << start.left(7) << false;
    QTest::newRow("another heading") << QByteArray("<h2>Forum 9</h2>\r\n") << false;
    QTest::newRow("the heading after a blank") << " " + start + "9</h2>" << false;
    QTest::newRow("the heading in UTF-8")
        << QStringLiteral("<h2>Форум 9 на Вельтрани</h2>").toUtf8() << false;
    QTest::newRow("a folder") << QByteArray("<folder>") << false;
    QTest::newRow("this program's index") << oldIndex << true;
    QTest::newRow("just the heading's start") << start << true;
}

// A page saved as index.html, or filed under that name, is never lost to the index.
void TestFolderIndex::neverReplacesWhatIsNotAnIndex()
{
    QFETCH(QByteArray, atIndexName);
    QFETCH(bool, isAnIndex);
    const TestFolder folder;
    folder.write(QStringLiteral("12345.htm"), "<title>T</title>");
    if (atIndexName == "<folder>") {
        folder.makeFolder(indexName);
        folder.write(indexName + QStringLiteral("/keep"), "kept");
    } else {
        folder.write(indexName, atIndexName);
    }
    const QMap<QString, QByteArray> before = snapshot(folder.path());
    QCOMPARE(ForeignIndexRefusal(folder.path()),
             isAnIndex ? std::nullopt
                       : std::optional(QStringLiteral(
                             "Файл index.html в этом каталоге не является индексом")));
    const IndexRun run = writeIndex(folder.path(), IndexLinkText::BaseName);
    QCOMPARE(run.error, QString());
    QCOMPARE(run.outcome, isAnIndex ? FolderIndexOutcome::Written : FolderIndexOutcome::NotAnIndex);
    if (isAnIndex) {
        QCOMPARE(folder.contents(indexName), heading9 + entry("12345.htm", "12345"));
        QCOMPARE(run.log, QStringList{logLine(folder.path(), 1)});
    } else {
        QCOMPARE(snapshot(folder.path()), before);
        QCOMPARE(run.log, QStringList());
    }
}

void TestFolderIndex::keepsTheOldIndexWhenTheFolderBreaksOff_data()
{
    QTest::addColumn<int>("entries");   // read before the folder fails
    QTest::addColumn<QString>("typed"); // "%1" stands for the folder
    QTest::addColumn<bool>("withOldIndex");
    QTest::newRow("at the first entry") << 0 << QStringLiteral("%1") << true;
    QTest::newRow("part-way, after pages were read") << 4 << QStringLiteral("%1") << true;
    QTest::newRow("the folder as typed") << 4 << QStringLiteral("%1//") << true;
    QTest::newRow("no old index: none is made") << 4 << QStringLiteral("%1") << false;
}

void TestFolderIndex::keepsTheOldIndexWhenTheFolderBreaksOff()
{
    QFETCH(int, entries);
    QFETCH(QString, typed);
    QFETCH(bool, withOldIndex);
    const TestFolder folder;
    for (const QString& name : {QStringLiteral("1.htm"), QStringLiteral("2.htm"),
                                QStringLiteral("3.htm"), QStringLiteral("4.htm")})
        folder.write(name, "<title>T</title>");
    if (withOldIndex)
        folder.write(indexName, oldIndex);
    const QMap<QString, QByteArray> before = snapshot(folder.path());

    const QString folderText = typed.arg(folder.path());
    IndexRun run;
    {
        const FolderReadFailureForTests failure(entries, EIO);
        run = writeIndex(folderText, IndexLinkText::PageTitle);
    }
    QCOMPARE(run.error, QStringLiteral("Cannot open file ") + folderText);
    QCOMPARE(run.log, QStringList());
    QCOMPARE(snapshot(folder.path()), before);
}

QTEST_APPLESS_MAIN(TestFolderIndex)
#include "tst_folderindex.moc"
