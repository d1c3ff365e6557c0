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
    const QString notFound = QStringLiteral("Не найдено цифровое имя");
    QTest::newRow("plain") << QByteArray("text<!---end---><!--- 12345.htm --->tail")
                           << QByteArray("12345.htm") << QStringLiteral("Номер страницы 12345.htm");
    QTest::newRow("behind the third marker")
        << QByteArray(
               "<!---1---><!---end---><!---2---><!---end---><!---3---><!---end---> <!---4---> "
               "<!---5--->")
        << QByteArray("4") << QStringLiteral("Номер страницы 4");
    QTest::newRow("no marker takes the first comment of the page")
        << QByteArray("a<!--- 7 --->b<!---8--->") << QByteArray("7")
        << QStringLiteral("Номер страницы 7");
    QTest::newRow("a piece reading like the loop's sentinel does not stop it")
        << QByteArray("<!---end--->\xed\xe5 "
                      "\xed\xe0\xf8\xeb\xe8<!---end---><!---1---><!---end---><!---2--->")
        << QByteArray("2") << QStringLiteral("Номер страницы 2");
    QTest::newRow("marker case counts") << QByteArray("<!---1---><!---END---><!---2--->")
                                        << QByteArray("1") << QStringLiteral("Номер страницы 1");
    QTest::newRow("opening without closing")
        << QByteArray("<!---end---><!--- 12345") << QByteArray() << notFound;
    QTest::newRow("no comment behind the last marker")
        << QByteArray("<!---1---><!---end---> nothing") << QByteArray() << notFound;
    QTest::newRow("empty comment")
        << QByteArray("<!---end---><!------>") << QByteArray() << QStringLiteral("Номер страницы ");
    QTest::newRow("broken over lines")
        << QByteArray("<!---end---><!---\r\n 123\r\n45 \r\n--->") << QByteArray("12345")
        << QStringLiteral("Номер страницы 12345");
    QTest::newRow("Cyrillic name")
        << QByteArray("<!---end---><!---\xf2\xe5\xec\xe0--->") << QByteArray("\xf2\xe5\xec\xe0")
        << QStringLiteral("Номер страницы тема");
    QTest::newRow("a name equal to the lookup's sentinel counts as none")
        << QByteArray("<!---end---><!---\xed\xe5 \xed\xe0\xe9\xe4\xe5\xed\xee--->") << QByteArray()
        << notFound;
    QTest::newRow("empty page") << QByteArray() << QByteArray() << notFound;
}

void TestDigitalName::findsTheDigitalName()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, name);
    QFETCH(QString, logLine);
    QStringList log;
    QCOMPARE(FindDigitalName(page, [&](const QString& line) { log << line; }), name);
    QCOMPARE(log, QStringList{logLine});
}

QTEST_APPLESS_MAIN(TestDigitalName)
#include "tst_digitalname.moc"
