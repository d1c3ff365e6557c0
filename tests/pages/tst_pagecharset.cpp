#include "pages/PageCharset.h"

#include <QTest>

class TestPageCharset : public QObject {
    Q_OBJECT

private slots:
    void readsTheDeclaredCharset_data();
    void readsTheDeclaredCharset();
    void decodesForTheScreen();
};

void TestPageCharset::readsTheDeclaredCharset_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("no meta") << QByteArray("<html>utf-8</html>") << false;
    QTest::newRow("meta charset") << QByteArray("<meta charset=\"UTF-8\">") << true;
    QTest::newRow("unquoted, no dash") << QByteArray("<META CHARSET=utf8>") << true;
    QTest::newRow("http-equiv")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">")
        << true;
    QTest::newRow("windows-1251")
        << QByteArray("<meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">")
        << false;
    QTest::newRow("the first declaration decides")
        << QByteArray("<meta charset=windows-1251><meta charset=utf-8>") << false;
    QTest::newRow("a meta without charset is passed over")
        << QByteArray("<meta name=x><meta charset='utf-8'/>") << true;
    QTest::newRow("charset outside a meta tag")
        << QByteArray("<p>charset=utf-8</p><meta name=x>") << false;
    QTest::newRow("unclosed meta") << QByteArray("<meta charset=utf-8") << true;
}

void TestPageCharset::readsTheDeclaredCharset()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, utf8);
    QCOMPARE(declaresUtf8(page), utf8);
}

void TestPageCharset::decodesForTheScreen()
{
    QCOMPARE(decodePageText("<b>\xd2\xe5\xec\xe0</b>"), QStringLiteral("<b>Тема</b>"));
    QCOMPARE(decodePageText("<meta charset=utf-8>\xd1\x82\xd0\xb5\xd0\xbc\xd0\xb0"),
             QStringLiteral("<meta charset=utf-8>тема"));
}

QTEST_APPLESS_MAIN(TestPageCharset)
#include "tst_pagecharset.moc"
