#include "platform/FileNames.h"

#include <QDir>
#include <QTest>

class TestFileNames : public QObject {
    Q_OBJECT

private slots:
    void roundTripsEveryName_data();
    void roundTripsEveryName();
    void validNamesReadAsQtReadsThem();
    void composesWithOneSeparator();
};

void TestFileNames::roundTripsEveryName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QByteArray("12345.htm");
    QTest::newRow("cyrillic utf-8") << QByteArray("\xd1\x82\xd0\xb5\xd0\xbc\xd0\xb0.html");
    QTest::newRow("windows-1251 bytes") << QByteArray("\xd2\xe5\xec\xe0.htm");
    QTest::newRow("lone continuation byte") << QByteArray("a\x80z.htm");
    QTest::newRow("truncated sequence at the end") << QByteArray("a.htm\xe2\x82");
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf.htm");
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80.htm");
    QTest::newRow("emoji") << QByteArray("\xf0\x9f\x98\x80.htm");
    QTest::newRow("emoji then stray byte") << QByteArray("\xf0\x9f\x98\x80\xff");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
}

void TestFileNames::roundTripsEveryName()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeFileName(decodeFileName(bytes)), bytes);
}

void TestFileNames::validNamesReadAsQtReadsThem()
{
    const QByteArray name("\xd1\x82\xd0\xb5\xd0\xbc\xd0\xb0 \xf0\x9f\x98\x80.html");
    QCOMPARE(decodeFileName(name), QString::fromUtf8(name));
    // One invalid byte takes one character and leaves its neighbours readable.
    QCOMPARE(decodeFileName("a\xffz").size(), 3);
    QCOMPARE(decodeFileName("a\xffz").at(2), QLatin1Char('z'));
}

void TestFileNames::composesWithOneSeparator()
{
    const QString separator = QDir::separator();
    QCOMPARE(composePath(QStringLiteral("/home/u"), QStringLiteral("a.htm")),
             QStringLiteral("/home/u") + separator + QStringLiteral("a.htm"));
    QCOMPARE(composePath(QStringLiteral("C:"), QStringLiteral("a.htm")),
             QStringLiteral("C:") + separator + QStringLiteral("a.htm"));
    const QString folderWithSeparator = QStringLiteral("/home/u") + separator;
    QCOMPARE(composePath(folderWithSeparator, QStringLiteral("a.htm")),
             folderWithSeparator + separator + QStringLiteral("a.htm"));
    QCOMPARE(composePath(QStringLiteral(" /x "), QString()), QStringLiteral(" /x ") + separator);
}

QTEST_APPLESS_MAIN(TestFileNames)
#include "tst_filenames.moc"
