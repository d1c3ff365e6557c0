#include "TestFolder.h"
#include "folders/FolderIndex.h"
#include "folders/PageFileScan.h"
#include "platform/FileSearch.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>

namespace {

const QString indexName = QStringLiteral("index.html");
const QString date = QStringLiteral("22.12.2026");
const QByteArray temaCp1251 = QByteArrayLiteral("\xD2\xE5\xEC\xE0"); // "Тема"
const QByteArray temaUtf8 = QByteArrayLiteral("\xD0\xA2\xD0\xB5\xD0\xBC\xD0\xB0");

// "<h2>Форум 9 на Вельтрани. Сохраненные сообщения</h2><font size=-1>Обновлено
// 22.12.2026</font><br>" in Windows-1251.
const QByteArray heading9 = QByteArrayLiteral(
    "<h2>\xD4\xEE\xF0\xF3\xEC 9 \xED\xE0 \xC2\xE5\xEB\xFC\xF2\xF0\xE0\xED\xE8. "
    "\xD1\xEE\xF5\xF0\xE0\xED\xE5\xED\xED\xFB\xE5 \xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xFF</h2>"
    "<font size=-1>\xCE\xE1\xED\xEE\xE2\xEB\xE5\xED\xEE 22.12.2026</font><br>\r\n");
const QByteArray aSavedPage = QByteArrayLiteral(
    "<html><head><title>\xD2\xE5\xEC\xE0</title></head>\r\n<body>a message</body></html>\r\n");
// An index written before, of another forum number.
const QByteArray oldIndex = QByteArrayLiteral("<h2>\xD4\xEE\xF0\xF3\xEC 12 ...</h2>\r\n"
                                              "<a href=\"gone.htm\">gone</a><br>\r\n");

struct IndexRun {
    QString error; // empty when the index was written
    QStringList log;
    FolderIndexOutcome outcome = FolderIndexOutcome::Written; // when nothing was raised
};

IndexRun writeIndex(const QString& folder, IndexLinkText linkText,
                    const QString& forum = QStringLiteral("9"))
{
    IndexRun run;
    try {
        run.outcome = WriteFolderIndex(FolderIndexInput{folder, forum, date, linkText},
                                       [&](const QString& line) { run.log << line; });
    } catch (const PlatformError& error) {
        run.error = error.message();
    }
    return run;
}

QString logLine(const QString& folder, int entries)
{
    return folder + QStringLiteral("/index.html - создан индекс ") + QString::number(entries) +
           QStringLiteral(" файлов");
}

QByteArray entry(const QByteArray& href, const QByteArray& text)
{
    return "<a href=\"" + href + "\">" + text + "</a><br>\r\n";
}

// The entry lines of an index, without their line ends.
QByteArrayList entryLines(const QByteArray& index)
{
    QByteArrayList lines = index.split('\n');
    lines.removeFirst(); // the heading
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        line.chop(1);
    return lines;
}

// Where a symbolic link points, or a mark that cannot be mistaken for a target.
QByteArray linkTarget(const QByteArray& path)
{
    char target[PATH_MAX];
    const ssize_t size = ::readlink(path.constData(), target, sizeof target);
    if (size < 0)
        return "<unreadable: " + QByteArray(std::strerror(errno)) + ">";
    if (size_t(size) == sizeof target)
        return "<longer than PATH_MAX>";
    return QByteArray(target, size);
}

// Everything in a folder, name by name: a file's bytes, a link's target, or
// a mark for a folder. Comparing two of them shows what a run changed.
QMap<QByteArray, QByteArray> snapshot(const QString& folder)
{
    QMap<QByteArray, QByteArray> entries;
    const QByteArray path = encodeFileName(folder);
    DIR* const listing = ::opendir(path.constData());
    if (listing == nullptr)
        return entries;
    while (const dirent* item = ::readdir(listing)) {
        const QByteArray name = item->d_name;
        if (name == "." || name == "..")
            continue;
        const QByteArray full = path + '/' + name;
        struct stat status {};
        ::lstat(full.constData(), &status);
        if (S_ISLNK(status.st_mode)) {
            entries[name] = "<link to " + linkTarget(full) + ">";
        } else if (S_ISDIR(status.st_mode)) {
            entries[name] = "<folder " + QByteArray::number(snapshot(decodeFileName(full)).size()) +
                            " entries>";
        } else {
            entries[name] = TestFolder::read(decodeFileName(full)) + " mode " +
                            QByteArray::number(status.st_mode & 07777, 8);
        }
    }
    ::closedir(listing);
    return entries;
}

// Lowers the largest file this process may write, for one test, so that
// writing fails even for root; the signal it raises is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

class TestFolderIndex : public QObject {
    Q_OBJECT

private slots:
    void writesTheExactBytes_data();
    void writesTheExactBytes();
    void writesOneEntryPerPage_data();
    void writesOneEntryPerPage();
    void listsInScanOrderWithoutTheOldIndex();
    void everyHrefOpensItsFile();
    void replacesTheOldIndexWhole();
    void logsOnlyOnceTheIndexIsInPlace();
    void keepsTheOldIndexWhenItFails_data();
    void keepsTheOldIndexWhenItFails();
    void failsForAFolderThatIsNotThere();
    void keepsTheOldIndexWhenTheFolderBreaksOff_data();
    void keepsTheOldIndexWhenTheFolderBreaksOff();
    void neverReplacesWhatIsNotAnIndex_data();
    void neverReplacesWhatIsNotAnIndex();
    void checksAgainOnceThePagesAreRead();
    void replacesALinkNotItsTarget_data();
    void replacesALinkNotItsTarget();
    void tellsWhetherAnIndexExists_data();
    void tellsWhetherAnIndexExists();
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
    QTest::newRow("forum number as typed, untrimmed")
        << QStringLiteral(" 9<b>") << true << int(IndexLinkText::PageTitle)
        << asTyped.replace(" 9 ", "  9<b> ") + page;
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
    folder.write(decodeFileName(name), page);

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

void TestFolderIndex::listsInScanOrderWithoutTheOldIndex()
{
    const TestFolder folder;
    const QStringList pages{QStringLiteral("c.htm"),     QStringLiteral("a.HTML"),
                            QStringLiteral("b.htmx"),    QStringLiteral("INDEX.HTML"),
                            QStringLiteral("index.htm"), QStringLiteral("index.html.htm")};
    for (const QString& name : pages)
        folder.write(name, "<title>" + name.toUtf8() + "</title>");
    for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("g.htm.bak")})
        folder.write(name, "<title>not a page</title>");
    folder.write(indexName, oldIndex);

    const QStringList scanned = ScanPageFilesSilently(folder.path());
    QCOMPARE(scanned.size(), pages.size() + 1);
    QVERIFY(scanned.contains(indexName));
    const IndexRun run = writeIndex(folder.path(), IndexLinkText::PageTitle);
    QCOMPARE(run.error, QString());

    QByteArrayList expected;
    for (const QString& name : scanned) {
        if (name != indexName)
            expected << "<a href=\"" + name.toUtf8() + "\">" + name.toUtf8() + "</a><br>";
    }
    QCOMPARE(entryLines(folder.contents(indexName)), expected);
    QCOMPARE(run.log, QStringList{logLine(folder.path(), int(pages.size()))});
}

void TestFolderIndex::everyHrefOpensItsFile()
{
    const TestFolder folder;
    const QByteArrayList names{
        "plain.htm",         "with blank.htm",
        "two  blanks .html", "quote\"d.htm",
        "it's.htm",          "#hash.htm",
        "100%.htm",          "%41.htm",
        "what?.htm",         "a&b=c.htm",
        "a:b.htm",           "a;b,c.htm",
        "plus+.htm",         "<tag>.htm",
        "back\\slash.htm",   "tab\t.htm",
        "line\nbreak.htm",   "\xD1\x82\xD0\xB5\xD0\xBC\xD0\xB0.htm",
        "\xFF\xFE.htm",      "\xD2\xE5\xEC\xE0 1.htm",
        "~tilde_-.htm",      "\xF0\x9F\x98\x80.htm",
    };
    for (const QByteArray& name : names)
        folder.write(decodeFileName(name), "<title>t</title>");
    const IndexRun run = writeIndex(folder.path(), IndexLinkText::BaseName);
    QCOMPARE(run.error, QString());

    // Link texts may hold line breaks of their own, so links are found in
    // the whole index rather than line by line.
    const QUrl indexUrl = QUrl::fromLocalFile(folder.path(indexName));
    const QRegularExpression link(QStringLiteral("<a href=\"([^\"]*)\">"));
    QByteArrayList opened;
    for (const QRegularExpressionMatch& match :
         link.globalMatch(QString::fromLatin1(folder.contents(indexName)))) {
        const QByteArray href = match.captured(1).toLatin1();
        // Read as a browser reads it: a relative path in the index's folder,
        // no scheme, query or fragment taken out of the name.
        const QUrl url = QUrl::fromEncoded(href, QUrl::StrictMode);
        QVERIFY2(url.isValid() && url.isRelative() && !url.hasQuery() && !url.hasFragment(),
                 href.constData());
        QCOMPARE(indexUrl.resolved(url).adjusted(QUrl::RemoveFilename),
                 indexUrl.adjusted(QUrl::RemoveFilename));
        const QByteArray bytes = QByteArray::fromPercentEncoding(href);
        QVERIFY2(folder.exists(decodeFileName(bytes)), href.constData());
        opened << bytes;
    }
    QByteArrayList expected = names;
    std::sort(expected.begin(), expected.end());
    std::sort(opened.begin(), opened.end());
    QCOMPARE(opened, expected);
}

void TestFolderIndex::replacesTheOldIndexWhole()
{
    const TestFolder folder;
    folder.write(QStringLiteral("12345.htm"), "<title>" + temaCp1251 + "</title>");
    folder.write(indexName, oldIndex + QByteArray(10000, 'o'));
    QVERIFY(::chmod(encodeFileName(folder.path(indexName)).constData(), 0600) == 0);
    QVERIFY(FolderIndexExists(folder.path()));

    const IndexRun run = writeIndex(folder.path(), IndexLinkText::PageTitle);
    QCOMPARE(run.error, QString());
    // Nothing of the old one is left, the new one has a new file's
    // permissions, and nothing else is left in the folder.
    const QByteArray mode = " mode " + QByteArray::number(newFileMode(), 8);
    const QMap<QByteArray, QByteArray> expected{
        {"12345.htm", "<title>" + temaCp1251 + "</title>" + mode},
        {"index.html", heading9 + entry("12345.htm", temaCp1251) + mode}};
    QCOMPARE(snapshot(folder.path()), expected);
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

void TestFolderIndex::keepsTheOldIndexWhenItFails_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("error");  // "%1" stands for the folder
    QTest::addColumn<QString>("reason"); // what the files category says, if anything
    const QString cannotCreate = QStringLiteral("Cannot create file %1/index.html");
    QTest::newRow("a page cannot be read")
        << QStringLiteral("unreadable page") << QStringLiteral("Cannot open file %1/x.html")
        << QString();
    QTest::newRow("the folder cannot be written")
        << QStringLiteral("read-only folder") << cannotCreate
        << QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::newRow("the disk takes no more") << QStringLiteral("file size limit") << cannotCreate
                                            << QString::fromLocal8Bit(std::strerror(EFBIG));
    QTest::newRow("the old index is read-only") << QStringLiteral("read-only index") << cannotCreate
                                                << QStringLiteral("the old index is read-only");
}

void TestFolderIndex::keepsTheOldIndexWhenItFails()
{
    QFETCH(QString, failure);
    QFETCH(QString, error);
    QFETCH(QString, reason);
    if (failure == QStringLiteral("read-only folder") && ::geteuid() == 0)
        QSKIP("Root writes into a read-only folder; the other rows fail for root too");
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), "<title>A</title>");
    folder.write(QStringLiteral("b.htm"), "<title>B</title>");
    const QByteArray indexPath = encodeFileName(folder.path(indexName));
    folder.write(indexName, oldIndex);
    if (failure == QStringLiteral("unreadable page"))
        folder.makeFolder(QStringLiteral("x.html"));
    if (failure == QStringLiteral("read-only index"))
        QVERIFY(::chmod(indexPath.constData(), 0444) == 0);
    const QMap<QByteArray, QByteArray> before = snapshot(folder.path());
    if (!reason.isEmpty())
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(
                QStringLiteral("Writing %1 failed: %2").arg(folder.path(indexName), reason)));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    IndexRun run;
    if (failure == QStringLiteral("read-only folder")) {
        const QByteArray path = encodeFileName(folder.path());
        QVERIFY(::chmod(path.constData(), 0555) == 0);
        run = writeIndex(folder.path(), IndexLinkText::PageTitle);
        QVERIFY(::chmod(path.constData(), 0755) == 0);
    } else if (failure == QStringLiteral("file size limit")) {
        const FileSizeLimit limit(64);
        run = writeIndex(folder.path(), IndexLinkText::PageTitle);
    } else {
        run = writeIndex(folder.path(), IndexLinkText::PageTitle);
    }

    QCOMPARE(run.error, error.arg(folder.path()));
    QCOMPARE(run.log, QStringList());
    QCOMPARE(snapshot(folder.path()), before);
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
    const QMap<QByteArray, QByteArray> before = snapshot(folder.path());
    QCOMPARE(ForeignIndexRefusal(folder.path()),
             isAnIndex ? QString()
                       : QStringLiteral("Файл index.html в этом каталоге не является индексом"));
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

// A page saved as index.html while the pages are read is not replaced either.
void TestFolderIndex::checksAgainOnceThePagesAreRead()
{
    const TestFolder folder;
    folder.write(QStringLiteral("12345.htm"), "<title>T</title>");
    folder.write(indexName, oldIndex);
    const QByteArray page = aSavedPage;
    const FolderIndexOutcome outcome = WriteFolderIndex(
        FolderIndexInput{folder.path(), QStringLiteral("9"), date, IndexLinkText::PageTitle},
        [](const QString&) { QFAIL("nothing is logged"); },
        [&](qsizetype, qsizetype) {
            folder.write(QStringLiteral("~index.html"), page);
            return ::rename(encodeFileName(folder.path(QStringLiteral("~index.html"))).constData(),
                            encodeFileName(folder.path(indexName)).constData()) == 0;
        });
    QCOMPARE(outcome, FolderIndexOutcome::NotAnIndex);
    QCOMPARE(folder.contents(indexName), page);
}

void TestFolderIndex::failsForAFolderThatIsNotThere()
{
    const TestFolder folder;
    const QString missing = folder.path(QStringLiteral("missing"));
    QTest::ignoreMessage(
        QtWarningMsg, qPrintable(QStringLiteral("Writing %1/index.html failed: %2")
                                     .arg(missing, QString::fromLocal8Bit(std::strerror(ENOENT)))));
    const IndexRun run = writeIndex(missing, IndexLinkText::BaseName);
    QCOMPARE(run.error,
             QStringLiteral("Cannot create file ") + missing + QStringLiteral("/index.html"));
    QCOMPARE(run.log, QStringList());
    QVERIFY(snapshot(folder.path()).isEmpty());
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
    const QMap<QByteArray, QByteArray> before = snapshot(folder.path());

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

void TestFolderIndex::replacesALinkNotItsTarget_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("link to a file in the folder") << QByteArray("target.txt");
    QTest::newRow("link to a file elsewhere") << QByteArray("../outside-target.txt");
    QTest::newRow("dangling link") << QByteArray("nothing-there.txt");
}

void TestFolderIndex::replacesALinkNotItsTarget()
{
    QFETCH(QByteArray, target);
    const TestFolder parent;
    parent.makeFolder(QStringLiteral("pages"));
    const QString folder = parent.path(QStringLiteral("pages"));
    parent.write(QStringLiteral("outside-target.txt"), "outside");
    parent.write(QStringLiteral("pages/target.txt"), "inside");
    parent.write(QStringLiteral("pages/12345.htm"), "<title>T</title>");
    QVERIFY(::symlink(target.constData(),
                      encodeFileName(folder + QStringLiteral("/index.html")).constData()) == 0);
    QVERIFY(FolderIndexExists(folder));

    const IndexRun run = writeIndex(folder, IndexLinkText::PageTitle);
    QCOMPARE(run.error, QString());
    QCOMPARE(parent.contents(QStringLiteral("outside-target.txt")), QByteArray("outside"));
    QCOMPARE(parent.contents(QStringLiteral("pages/target.txt")), QByteArray("inside"));
    QVERIFY(!parent.exists(QStringLiteral("pages/nothing-there.txt")));
    struct stat status {};
    QVERIFY(::lstat(encodeFileName(folder + QStringLiteral("/index.html")).constData(), &status) ==
            0);
    QVERIFY(S_ISREG(status.st_mode));
    QCOMPARE(TestFolder::read(folder + QStringLiteral("/index.html")),
             heading9 + entry("12345.htm", "T"));
}

void TestFolderIndex::tellsWhetherAnIndexExists_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("exists");
    QTest::newRow("nothing") << QStringLiteral("nothing") << false;
    QTest::newRow("a file") << QStringLiteral("file") << true;
    QTest::newRow("a folder") << QStringLiteral("folder") << true;
    QTest::newRow("a dangling link") << QStringLiteral("dangling link") << true;
    QTest::newRow("only index.htm") << QStringLiteral("index.htm") << false;
    QTest::newRow("only INDEX.HTML") << QStringLiteral("INDEX.HTML") << false;
}

void TestFolderIndex::tellsWhetherAnIndexExists()
{
    QFETCH(QString, kind);
    QFETCH(bool, exists);
    const TestFolder folder;
    if (kind == QStringLiteral("file"))
        folder.write(indexName, "old");
    else if (kind == QStringLiteral("folder"))
        folder.makeFolder(indexName);
    else if (kind == QStringLiteral("dangling link"))
        QVERIFY(::symlink("gone", encodeFileName(folder.path(indexName)).constData()) == 0);
    else if (kind != QStringLiteral("nothing"))
        folder.write(kind, "page");
    QCOMPARE(FolderIndexExists(folder.path()), exists);
    QCOMPARE(FolderIndexPath(folder.path()), folder.path() + QStringLiteral("/index.html"));
}

QTEST_APPLESS_MAIN(TestFolderIndex)
#include "tst_folderindex.moc"
