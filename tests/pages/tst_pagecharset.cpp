#include "pages/CharsetPrescan.h"
#include "pages/PageCharset.h"

#include <QTest>

namespace {

const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray utf8Meta = QByteArrayLiteral("<meta charset=\"utf-8\">");

QByteArray padding(qsizetype size)
{
    return QByteArray(size, 'x');
}

// The answer of a scan fed the text in pieces of the given size.
PageCharset prescanInPieces(const QByteArray& text, qsizetype pieceSize)
{
    CharsetPrescan prescan;
    for (qsizetype at = 0; at < text.size() && !prescan.charset(); at += pieceSize)
        prescan.feed(QByteArrayView(text).sliced(at, std::min(pieceSize, text.size() - at)));
    prescan.finish();
    return *prescan.charset();
}

} // namespace

Q_DECLARE_METATYPE(PageCharset)

class TestPageCharset : public QObject {
    Q_OBJECT

private slots:
    void decidesAsABrowsersPrescan_data();
    void decidesAsABrowsersPrescan();
    void decidesTheSameInAnyPieces_data();
    void decidesTheSameInAnyPieces();
    void stopsWhereItDecides();
    void decodesForTheScreen_data();
    void decodesForTheScreen();
};

void TestPageCharset::decidesAsABrowsersPrescan_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<PageCharset>("charset");
    const auto utf8 = PageCharset::Utf8;
    const auto cp1251 = PageCharset::Windows1251;

    QTest::newRow("empty page") << QByteArray() << cp1251;
    QTest::newRow("no meta") << QByteArray("<html>utf-8</html>") << cp1251;
    QTest::newRow("byte order mark") << bom + "<html><title>x</title>" << utf8;
    QTest::newRow("byte order mark alone") << bom << utf8;
    QTest::newRow("byte order mark beats a meta") << bom + "<meta charset=windows-1251>" << utf8;
    QTest::newRow("byte order mark only at the start counts") << " " + bom + "<html>" << cp1251;
    QTest::newRow("two bytes of a byte order mark")
        << QByteArray("\xEF\xBB<meta charset=utf-8>") << utf8;
    QTest::newRow("meta charset in the head")
        << "<html><head>" + utf8Meta + "</head><body>" << utf8;
    QTest::newRow("unquoted, no dash") << QByteArray("<META CHARSET=utf8>") << utf8;
    QTest::newRow("http-equiv")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">")
        << utf8;
    QTest::newRow("windows-1251")
        << QByteArray("<meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">")
        << cp1251;
    QTest::newRow("another charset reads as windows-1251")
        << QByteArray("<meta charset=koi8-r><meta charset=utf-8>") << cp1251;
    QTest::newRow("the first declaration decides")
        << QByteArray("<meta charset=windows-1251><meta charset=utf-8>") << cp1251;
    QTest::newRow("a meta without charset is passed over")
        << QByteArray("<meta name=x><meta charset='utf-8'/>") << utf8;
    QTest::newRow("a bare meta is passed over") << "<meta>" + utf8Meta << utf8;
    QTest::newRow("slash after the name") << QByteArray("<meta/charset=utf-8>") << utf8;
    QTest::newRow("meta after a lone <") << "a < b <" + utf8Meta << utf8;
    QTest::newRow("a longer tag name is no meta")
        << QByteArray("<metadata charset=utf-8>") << cp1251;
    QTest::newRow("charset outside a meta tag")
        << QByteArray("<p>charset=utf-8</p><meta name=x>") << cp1251;
    QTest::newRow("charset of a script is not the page's")
        << QByteArray("<script src=\"x.js\" charset=\"utf-8\"></script>") << cp1251;
    QTest::newRow("charset in another tag's attribute")
        << QByteArray("<div title=\"charset=utf-8\">") << cp1251;
    QTest::newRow("meta in a comment") << "<!-- " + utf8Meta + " -->" << cp1251;
    QTest::newRow("meta behind a comment") << "<!-- x -- > -->" + utf8Meta << utf8;
    QTest::newRow("meta behind the shortest comment") << "<!-->" + utf8Meta << utf8;
    QTest::newRow("meta only after <body>")
        << "<html><head><title>x</title></head><body>" + utf8Meta << cp1251;
    QTest::newRow("meta after <BODY with attributes") << "<BODY class=x>" + utf8Meta << cp1251;
    QTest::newRow("<bodyx> is not the body") << "<bodyx>" + utf8Meta << utf8;
    QTest::newRow("unclosed meta at the end") << QByteArray("<meta charset=utf-8") << utf8;
    QTest::newRow("meta just inside the bound")
        << padding(CharsetPrescan::headBound - utf8Meta.size()) + utf8Meta << utf8;
    QTest::newRow("meta beyond the bound")
        << padding(CharsetPrescan::headBound) + utf8Meta << cp1251;
    QTest::newRow("meta cut by the bound, said enough")
        << padding(CharsetPrescan::headBound - 20) + utf8Meta << utf8;
    QTest::newRow("meta cut by the bound, said too little")
        << padding(CharsetPrescan::headBound - 19) + utf8Meta << cp1251;
    QTest::newRow("meta running over the bound")
        << "<meta name=\"" + padding(CharsetPrescan::headBound) + "\">" + utf8Meta << cp1251;
    QTest::newRow("a megabyte of <meta with one > at the end")
        << QByteArray("<title>\xD2\xE5\xEC\xE0</title>") + QByteArray("<meta ").repeated(1 << 18) +
               ">"
        << cp1251;
}

void TestPageCharset::decidesAsABrowsersPrescan()
{
    QFETCH(QByteArray, page);
    QFETCH(PageCharset, charset);
    QCOMPARE(prescanCharset(page), charset);
}

void TestPageCharset::decidesTheSameInAnyPieces_data()
{
    decidesAsABrowsersPrescan_data();
}

void TestPageCharset::decidesTheSameInAnyPieces()
{
    QFETCH(QByteArray, page);
    QFETCH(PageCharset, charset);
    for (const qsizetype pieceSize : {1, 2, 3, 5, 7, 4096}) {
        QCOMPARE(prescanInPieces(page, pieceSize), charset);
    }
}

void TestPageCharset::stopsWhereItDecides()
{
    // Once decided, nothing fed later changes the answer.
    CharsetPrescan prescan;
    prescan.feed("<meta charset=windows-1251>");
    QCOMPARE(prescan.charset(), PageCharset::Windows1251);
    prescan.feed(utf8Meta);
    prescan.finish();
    QCOMPARE(prescan.charset(), PageCharset::Windows1251);

    CharsetPrescan undecided;
    undecided.feed("<html><head><title>x</title>");
    QCOMPARE(undecided.charset(), std::nullopt);
    undecided.feed("</head><body>");
    QCOMPARE(undecided.charset(), PageCharset::Windows1251);
}

void TestPageCharset::decodesForTheScreen_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("text");
    const QByteArray temaUtf8 = "\xD1\x82\xD0\xB5\xD0\xBC\xD0\xB0";
    QTest::newRow("windows-1251") << QByteArray("<b>\xD2\xE5\xEC\xE0</b>")
                                  << QStringLiteral("<b>Тема</b>");
    QTest::newRow("utf-8 meta") << "<meta charset=utf-8>" + temaUtf8
                                << QStringLiteral("<meta charset=utf-8>тема");
    QTest::newRow("byte order mark is not shown") << bom + temaUtf8 << QStringLiteral("тема");
    QTest::newRow("utf-8 meta after <body>: windows-1251")
        << QByteArray("<body><meta charset=utf-8>\xD2\xE5\xEC\xE0")
        << QStringLiteral("<body><meta charset=utf-8>Тема");
}

void TestPageCharset::decodesForTheScreen()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, text);
    QCOMPARE(decodePageText(page), text);
}

QTEST_APPLESS_MAIN(TestPageCharset)
#include "tst_pagecharset.moc"
