#include "pages/DigitalName.h"

#include <QTest>

class TestDigitalName : public QObject {
    Q_OBJECT

private slots:
    void findsTheDigitalName_data();
    void findsTheDigitalName();
};

void TestDigitalName::findsTheDigitalName_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<bool>("utf8"); // the page's charset; Windows-1251 otherwise
    const QString notFound = QStringLiteral("Не найдено цифровое имя");
    QTest::newRow("plain") << QByteArray("text<!---end---><!--- 12345.htm --->tail")
                           << QByteArray("12345.htm") << QStringLiteral("Номер страницы 12345.htm")
                           << false;
    QTest::newRow("behind the third marker")
        << QByteArray(
               "<!---1---><!---end---><!---2---><!---end---><!---3---><!---end---> <!---4---> "
               "<!---5--->")
        << QByteArray("4") << QStringLiteral("Номер страницы 4") << false;
    QTest::newRow("no marker takes the first comment of the page")
        << QByteArray("a<!--- 7 --->b<!---8--->") << QByteArray("7")
        << QStringLiteral("Номер страницы 7") << false;
    QTest::newRow("a piece reading like the loop's sentinel does not stop it")
        << QByteArray("<!---end--->\xed\xe5 "
                      "\xed\xe0\xf8\xeb\xe8<!---end---><!---1---><!---end---><!---2--->")
        << QByteArray("2") << QStringLiteral("Номер страницы 2") << false;
    QTest::newRow("marker case counts")
        << QByteArray("<!---1---><!---END---><!---2--->") << QByteArray("1")
        << QStringLiteral("Номер страницы 1") << false;
    QTest::newRow("opening without closing")
        << QByteArray("<!---end---><!--- 12345") << QByteArray() << notFound << false;
    QTest::newRow("no comment behind the last marker")
        << QByteArray("<!---1---><!---end---> nothing") << QByteArray() << notFound << false;
    QTest::newRow("empty comment") << QByteArray("<!---end---><!------>") << QByteArray()
                                   << QStringLiteral("Номер страницы ") << false;
    QTest::newRow("broken over lines")
        << QByteArray("<!---end---><!---\r\n 123\r\n45 \r\n--->") << QByteArray("12345")
        << QStringLiteral("Номер страницы 12345") << false;
    QTest::newRow("Cyrillic name")
        << QByteArray("<!---end---><!---\xf2\xe5\xec\xe0--->") << QByteArray("\xf2\xe5\xec\xe0")
        << QStringLiteral("Номер страницы тема") << false;
    QTest::newRow("a name equal to the lookup's sentinel counts as none")
        << QByteArray("<!---end---><!---\xed\xe5 \xed\xe0\xe9\xe4\xe5\xed\xee--->") << QByteArray()
        << notFound << false;
    QTest::newRow("empty page") << QByteArray() << QByteArray() << notFound << false;
    const QString longName(300, QLatin1Char('7'));
    QTest::newRow("a name over 200 characters is logged shortened, with its length")
        << QByteArray("<!---end---><!---" + QByteArray(300, '7') + "--->") << QByteArray(300, '7')
        << QStringLiteral("Номер страницы ") + longName.first(200) +
               QStringLiteral("… (символов: 300)")
        << false;
    QTest::newRow("a name of 200 characters is logged whole")
        << QByteArray("<!---end---><!---" + QByteArray(200, '7') + "--->") << QByteArray(200, '7')
        << QStringLiteral("Номер страницы ") + longName.first(200) << false;
    QTest::newRow("a shortened name keeps a character of two UTF-16 units whole")
        << QByteArray("<!---end---><!---" + QByteArray(199, '7') + "\xf0\x9f\x98\x80" +
                      QByteArray(100, '7') + "--->")
        << QByteArray(QByteArray(199, '7') + "\xf0\x9f\x98\x80" + QByteArray(100, '7'))
        << QStringLiteral("Номер страницы ") + longName.first(199) +
               QString::fromUtf8("\xf0\x9f\x98\x80") + QStringLiteral("… (символов: 300)")
        << true;
    QTest::newRow("a UTF-8 page's name is logged in UTF-8")
        << QByteArray("<!---end---><!---\xd1\x82\xd0\xb5\xd0\xbc\xd0\xb0.htm--->")
        << QByteArray("\xd1\x82\xd0\xb5\xd0\xbc\xd0\xb0.htm")
        << QStringLiteral("Номер страницы тема.htm") << true;
    QTest::newRow("a Windows-1251 page's name is logged in Windows-1251")
        << QByteArray("<!---end---><!---\xd1\x82\xd0\xb5\xd0\xbc\xd0\xb0.htm--->")
        << QByteArray("\xd1\x82\xd0\xb5\xd0\xbc\xd0\xb0.htm")
        << QStringLiteral("Номер страницы С‚РµРјР°.htm") << false;
}

void TestDigitalName::findsTheDigitalName()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, name);
    QFETCH(QString, logLine);
    QFETCH(bool, utf8);
    QStringList log;
    QCOMPARE(FindDigitalName(page, utf8 ? PageCharset::Utf8 : PageCharset::Windows1251,
                             [&](const QString& line) { log << line; }),
             name);
    QCOMPARE(log, QStringList{logLine});
}

QTEST_APPLESS_MAIN(TestDigitalName)
#include "tst_digitalname.moc"
