#include "ErrorOf.h"
#include "TestFolder.h"
#include "pages/CharsetPrescan.h"
#include "pages/PageTitle.h"
#include "pages/TextCutting.h"
#include "platform/Cp1251.h"
#include "platform/PageTextStream.h"
#include "platform/PlatformError.h"

#include <QFile>
#include <QSysInfo>
#include <QTest>

#include <limits>

namespace {

constexpr qsizetype piece = 8 * 1024; // what the title reading asks the page stream for at a time

const QByteArray base = QByteArrayLiteral("base");
const QByteArray temaCp1251 = QByteArrayLiteral("\xD2\xE5\xEC\xE0"); // "Тема"
const QByteArray temaUtf8 = QByteArrayLiteral("\xD0\xA2\xD0\xB5\xD0\xBC\xD0\xB0");
const QByteArray utf8Meta = QByteArrayLiteral("<meta charset=\"utf-8\">");
const QByteArray cp1251Meta = QByteArrayLiteral(
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">");

// The title as the whole page text gives it: the reading that PageTitle must
// agree with, however it reads.
QByteArray wholePageTitle(const QString& path, const QByteArray& fallback)
{
    QByteArray text = readPageText(path, std::numeric_limits<qsizetype>::max());
    const bool utf8 = prescanCharset(text) == PageCharset::Utf8;
    QByteArray title;
    ExtractBetween(title, text, "<title>", "</title>", fallback);
    if (title == fallback || !utf8)
        return title;
    return encodeCp1251WithReferences(QString::fromUtf8(title));
}

// The bytes this process has read so far, all files together, where Linux
// counts them. Under Wine the file opens too, but counts for Wine itself.
std::optional<qint64> bytesReadSoFar()
{
    if (QSysInfo::kernelType() != QStringLiteral("linux"))
        return std::nullopt;
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    }
    return std::nullopt;
}

QByteArray padding(qsizetype size)
{
    return QByteArray(size, 'x');
}

} // namespace

class TestPageTitle : public QObject {
    Q_OBJECT

private slots:
    void readsTheTitle_data();
    void readsTheTitle();
    void readsNoMoreThanItNeeds_data();
    void readsNoMoreThanItNeeds();
    void givesUpOnATitleBeyondItsCapacity_data();
    void givesUpOnATitleBeyondItsCapacity();
    void refusesWhatCannotBeOpened_data();
    void refusesWhatCannotBeOpened();
};

void TestPageTitle::readsTheTitle_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("fallback");
    QTest::addColumn<QByteArray>("title");

    const QByteArray head = "<html><head>";
    QTest::newRow("windows-1251 title as it is")
        << head + "<title>" + temaCp1251 + "</title></head>" << base << temaCp1251;
    QTest::newRow("tags in any case, blanks trimmed")
        << QByteArray("x<TITLE> Foo </Title>y") << base << QByteArray("Foo");
    QTest::newRow("no title") << QByteArray("<html><body>text</body></html>") << base << base;
    QTest::newRow("unterminated title")
        << QByteArray("<html><title>Foo and the rest of the page") << base << base;
    QTest::newRow("only a closing tag") << QByteArray("</title>Foo") << base << base;
    QTest::newRow("closing tag before the opening one")
        << QByteArray("</title><title>Foo</title>") << base << QByteArray("Foo");
    QTest::newRow("empty title") << QByteArray("<title></title>") << base << QByteArray();
    QTest::newRow("blank title") << QByteArray("<title> \r\n\t</title>") << base << QByteArray();
    QTest::newRow("empty file") << QByteArray() << base << base;
    QTest::newRow("the first of two titles")
        << QByteArray("<title>One</title><title>Two</title>") << base << QByteArray("One");
    QTest::newRow("title over two lines")
        << QByteArray("<title>Foo\r\nBar</title>") << base << QByteArray("FooBar");
    QTest::newRow("lone line feeds and carriage returns go too")
        << QByteArray("<title>\nA\nB\rC\r\n</title>") << base << QByteArray("ABC");
    QTest::newRow("blanks beside an inner break stay")
        << QByteArray("<title>Foo \r\n Bar</title>") << base << QByteArray("Foo  Bar");
    QTest::newRow("markup characters stay") << QByteArray("<title>a < b && c > \"d\" &amp;</title>")
                                            << base << QByteArray("a < b && c > \"d\" &amp;");
    QTest::newRow("title behind a zero byte is not read")
        << QByteArray("<p>\0<title>Foo</title>", 22) << base << base;
    QTest::newRow("zero byte inside the title")
        << QByteArray("<title>Foo\0</title>", 19) << base << base;
    QTest::newRow("windows-1251 meta: bytes stay")
        << cp1251Meta + "<title>" + temaCp1251 + "</title>" << base << temaCp1251;
    QTest::newRow("no meta: bytes stay even when they read as utf-8")
        << "<title>" + temaUtf8 + "</title>" << base << temaUtf8;
    QTest::newRow("utf-8 meta before the title: converted")
        << head + utf8Meta + "<title>" + temaUtf8 + "</title>" << base << temaCp1251;
    QTest::newRow("utf-8 meta after the title: converted")
        << "<title>" + temaUtf8 + "</title>" + utf8Meta << base << temaCp1251;
    QTest::newRow("utf-8 byte order mark: converted")
        << "\xEF\xBB\xBF<title>" + temaUtf8 + "</title>" << base << temaCp1251;
    QTest::newRow("utf-8 meta only after <body>: bytes stay")
        << head + "<title>" + temaUtf8 + "</title></head><body>" + utf8Meta << base << temaUtf8;
    QTest::newRow("utf-8 meta beyond the top of the page: bytes stay")
        << "<title>" + temaUtf8 + "</title>" + padding(CharsetPrescan::headBound) + utf8Meta << base
        << temaUtf8;
    QTest::newRow("utf-8 in http-equiv form")
        << QByteArray("<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=UTF-8'>") +
               "<title>" + temaUtf8 + "</title>"
        << base << temaCp1251;
    QTest::newRow("the first charset meta decides")
        << cp1251Meta + utf8Meta + "<title>" + temaCp1251 + "</title>" << base << temaCp1251;
    QTest::newRow("a meta naming no charset does not decide")
        << "<meta name=\"author\" content=\"x\"><title>" + temaUtf8 + "</title>" + utf8Meta << base
        << temaCp1251;
    QTest::newRow("utf-8 title with characters the code page lacks")
        << utf8Meta + "<title>\xE6\x97\xA5 \xF0\x9F\x98\x80 \xE2\x82\xAC</title>" << base
        << QByteArray("&#26085; &#128512; \x88");
    QTest::newRow("invalid utf-8 in a utf-8 page")
        << utf8Meta + "<title>a\xFFz</title>" << base << QByteArray("a&#65533;z");
    // A found title that equals the default counts as none: it stays the
    // default and is not read as UTF-8.
    QTest::newRow("utf-8 page whose title equals the default")
        << utf8Meta + "<title>" + temaCp1251 + "</title>" << temaCp1251 << temaCp1251;
    QTest::newRow("utf-8 page without a title keeps the default")
        << utf8Meta + "<p>" << temaCp1251 << temaCp1251;

    // Pieces: the title reading asks the page stream for a piece at a time.
    // Each delimiter is cut at every one of its inner places by the end of the
    // first piece; no line breaks before them, so file and text offsets agree.
    const QByteArray open = "<TiTlE>";
    for (qsizetype cut = 1; cut < open.size(); ++cut) {
        QTest::addRow("opening tag cut after %d bytes", int(cut))
            << padding(piece - cut) + open + "Foo</title>" << base << QByteArray("Foo");
    }
    const QByteArray close = "</tItLe>";
    for (qsizetype cut = 1; cut < close.size(); ++cut) {
        QTest::addRow("closing tag cut after %d bytes", int(cut))
            << "<title>Foo" + padding(piece - 10 - cut) + close + "</title>" << base
            << "Foo" + padding(piece - 10 - cut);
    }
    for (qsizetype cut = 1; cut < close.size(); ++cut) {
        QTest::addRow("the only closing tag cut after %d bytes", int(cut))
            << "<title>Foo" + padding(piece - 10 - cut) + close << base
            << "Foo" + padding(piece - 10 - cut);
    }
    QTest::newRow("title wholly in the second piece")
        << padding(piece + 100) + "<title>Foo</title>" << base << QByteArray("Foo");
    QTest::newRow("title in the third piece")
        << padding(2 * piece + 5) + "<title>Foo</title>" << base << QByteArray("Foo");
    QTest::newRow("title ends the file")
        << padding(piece) + "<title>Foo</title>" << base << QByteArray("Foo");
    QTest::newRow("line break cut between its cr and lf")
        << "<title>Foo" + padding(piece - 11) + "\r\nBar</title>" << base
        << "Foo" + padding(piece - 11) + "Bar";
    QTest::newRow("unterminated over three pieces")
        << "<title>Foo" + padding(3 * piece) << base << base;
    QTest::newRow("closing tag only in a later title")
        << "<title>A" + padding(piece) + "</title>" << base << "A" + padding(piece);

    // The charset of a non-ASCII title may be settled behind it.
    const QByteArray title = "<title>" + temaUtf8 + "</title>";
    QTest::newRow("utf-8 meta in the second piece")
        << title + padding(piece) + utf8Meta << base << temaCp1251;
    for (const qsizetype cut : {1, 5, 10, 15, 20}) {
        QTest::addRow("utf-8 meta cut after %d bytes", int(cut))
            << title + padding(piece - title.size() - cut) + utf8Meta << base << temaCp1251;
    }
    QTest::newRow("windows-1251 meta cut, utf-8 meta behind it")
        << title + padding(piece - title.size() - 30) + cp1251Meta + utf8Meta << base << temaUtf8;
    QTest::newRow("meta naming no charset cut, utf-8 meta behind it")
        << title + padding(piece - title.size() - 8) + "<meta name=\"author\">" + utf8Meta << base
        << temaCp1251;
    QTest::newRow("meta naming no charset over three pieces, utf-8 meta behind it")
        << title + "<meta name=\"" + padding(2 * piece) + "\">" + utf8Meta << base << temaCp1251;
    QTest::newRow("windows-1251 meta over three pieces, utf-8 meta behind it")
        << title + "<meta charset=windows-1251 " + padding(2 * piece) + ">" + utf8Meta << base
        << temaUtf8;
    QTest::newRow("meta without its end at the end of the page")
        << title + padding(piece) + "<meta charset=utf-8" << base << temaCp1251;
    QTest::newRow("no meta in three pieces") << title + padding(3 * piece) << base << temaUtf8;
}

void TestPageTitle::readsTheTitle()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, fallback);
    QFETCH(QByteArray, title);
    const TestFolder folder;
    folder.write(QStringLiteral("p.htm"), page);
    const QString path = folder.path(QStringLiteral("p.htm"));
    QCOMPARE(PageTitle(path, fallback), title);
    QCOMPARE(wholePageTitle(path, fallback), title);
}

void TestPageTitle::readsNoMoreThanItNeeds_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<qint64>("mostRead"); // -1: all of it must be read

    const qsizetype large = 4 * CharsetPrescan::headBound;
    const qint64 onePiece = piece + 4096;
    const qint64 pageTop = CharsetPrescan::headBound + piece + 4096;
    const QByteArray asciiTitle = "<html><head><title>Topic 12345</title>";
    const QByteArray cyrillicTitle = "<html><head><title>" + temaCp1251 + "</title>";
    QTest::newRow("ascii title near the top") << asciiTitle + padding(large) << onePiece;
    QTest::newRow("non-ascii title, charset meta before it")
        << cp1251Meta + cyrillicTitle + padding(large) << onePiece;
    QTest::newRow("non-ascii title, charset meta after it")
        << cyrillicTitle + cp1251Meta + padding(large) << onePiece;
    QTest::newRow("non-ascii title, utf-8 meta after it")
        << "<title>" + temaUtf8 + "</title>" + utf8Meta + padding(large) << onePiece;
    QTest::newRow("non-ascii title, no charset meta, then the body")
        << cyrillicTitle + "</head><body>" + padding(large) << onePiece;
    // A page without <body> may declare its charset anywhere in its top.
    QTest::newRow("non-ascii title, no charset meta, no body")
        << cyrillicTitle + padding(large) << pageTop;
    QTest::newRow("non-ascii title, then a megabyte of <meta")
        << cyrillicTitle + QByteArray("<meta ").repeated(1 << 18) + ">" << pageTop;
    QTest::newRow("no title") << "<html>" + padding(large) << qint64(-1);
    QTest::newRow("unterminated title") << "<title>" + padding(large) << qint64(-1);
}

void TestPageTitle::readsNoMoreThanItNeeds()
{
    QFETCH(QByteArray, page);
    QFETCH(qint64, mostRead);
    const TestFolder folder;
    folder.write(QStringLiteral("p.htm"), page);
    const QString path = folder.path(QStringLiteral("p.htm"));
    const std::optional<qint64> before = bytesReadSoFar();
    if (!before)
        QSKIP("This system does not count the bytes a process reads");
    const QByteArray title = PageTitle(path, base);
    const qint64 read = *bytesReadSoFar() - *before;
    if (mostRead < 0)
        QVERIFY2(read >= page.size(), qPrintable(QString::number(read)));
    else
        QVERIFY2(read <= mostRead, qPrintable(QString::number(read)));
    QCOMPARE(title, wholePageTitle(path, base));
}

void TestPageTitle::givesUpOnATitleBeyondItsCapacity_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("title");

    constexpr qsizetype capacity = 3 * piece + 10;
    const QByteArray full = padding(capacity);
    QTest::newRow("title of the capacity") << "<title>" + full + "</title>" << full;
    QTest::newRow("title one byte longer") << "<title>" + full + "y</title>" << base;
    QTest::newRow("blanks count before they are trimmed") << "<title> " + full + "</title>" << base;
    QTest::newRow("closing tag cut by a piece behind a full title")
        << padding(piece - 7) + "<title>" + full + "</title>" << full;
    QTest::newRow("never closed") << "<title>" + padding(8 * capacity) << base;
    QTest::newRow("never closed, a closing tag far behind")
        << "<title>" + padding(8 * capacity) + "</title>" << base;
}

void TestPageTitle::givesUpOnATitleBeyondItsCapacity()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, title);
    constexpr qsizetype capacity = 3 * piece + 10;
    const TestFolder folder;
    folder.write(QStringLiteral("p.htm"), page);
    const QString path = folder.path(QStringLiteral("p.htm"));
    const std::optional<qint64> before = bytesReadSoFar();
    QCOMPARE(PageTitle(path, base, capacity), title);
    // Past the capacity nothing more of the title is read.
    if (before) {
        const qint64 read = *bytesReadSoFar() - *before;
        QVERIFY2(read <= piece + 7 + capacity + 2 * piece, qPrintable(QString::number(read)));
    }
}

void TestPageTitle::refusesWhatCannotBeOpened_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing page") << QStringLiteral("gone.htm");
    QTest::newRow("folder named like a page") << QStringLiteral("x.html");
}

void TestPageTitle::refusesWhatCannotBeOpened()
{
    QFETCH(QString, name);
    const TestFolder folder;
    folder.makeFolder(QStringLiteral("x.html"));
    const QString path = folder.path(name);
    QCOMPARE(errorOf([&] { static_cast<void>(PageTitle(path, base)); }),
             QStringLiteral("Cannot open file ") + path);
}

QTEST_APPLESS_MAIN(TestPageTitle)
#include "tst_pagetitle.moc"
