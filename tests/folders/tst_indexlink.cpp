#include "folders/IndexLink.h"

#include <QTest>

class TestIndexLink : public QObject {
    Q_OBJECT

private slots:
    void writesTheNameAsOneLineOfText_data();
    void writesTheNameAsOneLineOfText();
    void writesTheNameAsAnHref_data();
    void writesTheNameAsAnHref();
};

void TestIndexLink::writesTheNameAsOneLineOfText_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("linkText");
    QTest::newRow("plain name") << QStringLiteral("12345.htm") << QByteArray("12345");
    QTest::newRow("line feed") << QStringLiteral("a\nb.htm") << QByteArray("a&#10;b");
    QTest::newRow("carriage return") << QStringLiteral("a\rb.htm") << QByteArray("a&#13;b");
    QTest::newRow("cr lf") << QStringLiteral("\r\na\r\n.htm")
                           << QByteArray("&#13;&#10;a&#13;&#10;");
    QTest::newRow("markup characters")
        << QStringLiteral("a&b<c>.htm") << QByteArray("a&amp;b&lt;c>");
    QTest::newRow("reference-like text stays text")
        << QStringLiteral("&#10;.htm") << QByteArray("&amp;#10;");
    QTest::newRow("cyrillic in the code page")
        << QStringLiteral("Тема\n1.htm") << QByteArray("\xD2\xE5\xEC\xE0&#10;1");
    QTest::newRow("a character the code page lacks")
        << QStringLiteral("\u65E5\r.htm") << QByteArray("&#26085;&#13;");
}

void TestIndexLink::writesTheNameAsOneLineOfText()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, linkText);
    const QByteArray written = IndexBaseName(fileName);
    QCOMPARE(written, linkText);
    QVERIFY(!written.contains('\n') && !written.contains('\r'));
}

void TestIndexLink::writesTheNameAsAnHref_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("href");
    QTest::newRow("plain name") << QStringLiteral("12345.htm") << QByteArray("12345.htm");
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb.htm") << QByteArray("a%0D%0Ab.htm");
    QTest::newRow("blank, quote, hash, percent")
        << QStringLiteral("a \"#%.htm") << QByteArray("a%20%22%23%25.htm");
    QTest::newRow("cyrillic as utf-8 bytes") << QStringLiteral("Т.htm") << QByteArray("%D0%A2.htm");
}

void TestIndexLink::writesTheNameAsAnHref()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, href);
    QCOMPARE(IndexHref(fileName), href);
}

QTEST_APPLESS_MAIN(TestIndexLink)
#include "tst_indexlink.moc"
