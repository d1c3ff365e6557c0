#include "pages/TextCutting.h"
#include "pages/Trim.h"

#include <QTest>

class TestTextCutting : public QObject {
    Q_OBJECT

private slots:
    void cutsBeforeADelimiter_data();
    void cutsBeforeADelimiter();
    void cutsTheSameSourceAgainAndAgain();
    void extractsBetweenDelimiters_data();
    void extractsBetweenDelimiters();
    void takesTheBaseName_data();
    void takesTheBaseName();
    void trimsControlCharactersOnly_data();
    void trimsControlCharactersOnly();
    void searchesWithoutCase_data();
    void searchesWithoutCase();
};

void TestTextCutting::cutsBeforeADelimiter_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("delimiter");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QByteArray>("rest");
    QTest::newRow("first occurrence")
        << QByteArray("a<b>c<b>d") << QByteArray("<b>") << QByteArray("a") << QByteArray("c<b>d");
    QTest::newRow("delimiter first")
        << QByteArray("<b>x") << QByteArray("<b>") << QByteArray("") << QByteArray("x");
    QTest::newRow("delimiter last")
        << QByteArray("x<b>") << QByteArray("<b>") << QByteArray("x") << QByteArray("");
    QTest::newRow("absent") << QByteArray("abc") << QByteArray("<b>") << QByteArray("DEF")
                            << QByteArray("abc");
    QTest::newRow("case counts") << QByteArray("a<B>c") << QByteArray("<b>") << QByteArray("DEF")
                                 << QByteArray("a<B>c");
    QTest::newRow("empty source") << QByteArray() << QByteArray("<b>") << QByteArray("DEF")
                                  << QByteArray();
}

void TestTextCutting::cutsBeforeADelimiter()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, delimiter);
    QFETCH(QByteArray, result);
    QFETCH(QByteArray, rest);
    QByteArray found("stale");
    CutBefore(found, source, delimiter, QByteArray("DEF"));
    QCOMPARE(found, result);
    QCOMPARE(source, rest);
}

void TestTextCutting::cutsTheSameSourceAgainAndAgain()
{
    QByteArray source("a<b>c<b>d");
    QByteArray piece;
    const QByteArray delimiter("<b>");
    QByteArrayList pieces;
    for (int pass = 0; pass < 3; ++pass) {
        CutBefore(piece, source, delimiter, QByteArray("none"));
        pieces << piece + '|' + source;
    }
    QCOMPARE(pieces, (QByteArrayList{"a|c<b>d", "c|d", "none|d"}));
}

void TestTextCutting::extractsBetweenDelimiters_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QByteArray>("rest");
    QTest::newRow("case and blanks")
        << QByteArray("x<TITLE> Foo </Title>y") << QByteArray("Foo") << QByteArray("y");
    QTest::newRow("no opening") << QByteArray("x Foo </title>y") << QByteArray("DEF")
                                << QByteArray("x Foo </title>y");
    QTest::newRow("no closing keeps the source advanced")
        << QByteArray("x<title>Foo") << QByteArray("DEF") << QByteArray("Foo");
    QTest::newRow("a break inside is removed")
        << QByteArray("<title>Foo\r\nBar</title>") << QByteArray("FooBar") << QByteArray();
    QTest::newRow("blanks around an inner break stay")
        << QByteArray("<title>Foo \r\n Bar</title>") << QByteArray("Foo  Bar") << QByteArray();
    QTest::newRow("breaks and blanks at the ends go")
        << QByteArray("<title>\r\n \tFoo\r\n </title>") << QByteArray("Foo") << QByteArray();
    QTest::newRow("lone cr and lf are removed too")
        << QByteArray("<title>a\rb\nc</title>") << QByteArray("abc") << QByteArray();
    QTest::newRow("touching delimiters give an empty text")
        << QByteArray("<title></title>z") << QByteArray("") << QByteArray("z");
    QTest::newRow("first element only") << QByteArray("<title>A</title><title>B</title>")
                                        << QByteArray("A") << QByteArray("<title>B</title>");
    QTest::newRow("closing before opening is not seen")
        << QByteArray("</title><title>A</title>") << QByteArray("A") << QByteArray();
    QTest::newRow("Cyrillic text is copied unchanged")
        << QByteArray("<title>\xd2\xe5\xec\xe0</title>") << QByteArray("\xd2\xe5\xec\xe0")
        << QByteArray();
}

void TestTextCutting::extractsBetweenDelimiters()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, result);
    QFETCH(QByteArray, rest);
    QByteArray found("stale");
    ExtractBetween(found, source, "<title>", "</title>", QByteArray("DEF"));
    QCOMPARE(found, result);
    QCOMPARE(source, rest);
}

void TestTextCutting::takesTheBaseName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::newRow("page") << QStringLiteral("12345.htm") << QStringLiteral("12345");
    QTest::newRow("two dots") << QStringLiteral("a.b.html") << QStringLiteral("a");
    QTest::newRow("no dot") << QStringLiteral("noext") << QStringLiteral("noext");
    QTest::newRow("dot first") << QStringLiteral(".html") << QString();
    QTest::newRow("Cyrillic") << QStringLiteral("тема.htm") << QStringLiteral("тема");
}

void TestTextCutting::takesTheBaseName()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    const QString original = name;
    QCOMPARE(BaseName(name), base);
    QCOMPARE(name, original);
    QCOMPARE(BaseName(name.toUtf8()), base.toUtf8());
}

void TestTextCutting::trimsControlCharactersOnly_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("trimmed");
    QTest::newRow("blanks and breaks") << QByteArray(" \r\n\tx y\r\n ") << QByteArray("x y");
    QTest::newRow("every control character") << QByteArray("\x01\x1fx\x7f") << QByteArray("x\x7f");
    QTest::newRow("code page letters stay") << QByteArray("\xa0x\xa0") << QByteArray("\xa0x\xa0");
    QTest::newRow("nothing left") << QByteArray(" \r\n") << QByteArray();
}

void TestTextCutting::trimsControlCharactersOnly()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, trimmed);
    QCOMPARE(Trim(text), trimmed);
    // A non-breaking space is not trimmed on the screen side either.
    QCOMPARE(Trim(QString::fromLatin1(text)), QString::fromLatin1(trimmed));
}

void TestTextCutting::searchesWithoutCase_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("found");
    // "тема" in small letters found in "ТЕМА", and ё matches Ё.
    QTest::newRow("cyrillic") << QByteArray("x \xd2\xc5\xcc\xc0") << QByteArray("\xf2\xe5\xec\xe0")
                              << qsizetype(0) << qsizetype(2);
    QTest::newRow("yo") << QByteArray("\xa8") << QByteArray("\xb8") << qsizetype(0) << qsizetype(0);
    QTest::newRow("empty needle") << QByteArray("abc") << QByteArray() << qsizetype(0)
                                  << qsizetype(-1);
    QTest::newRow("from a later start")
        << QByteArray("abcabc") << QByteArray("ABC") << qsizetype(1) << qsizetype(3);
    QTest::newRow("from beyond the text")
        << QByteArray("abc") << QByteArray("abc") << qsizetype(4) << qsizetype(-1);
    // Skips as long as the needle, at the edge of what a byte holds.
    for (const qsizetype length : {255, 256, 1000}) {
        const QByteArray needle = "b" + QByteArray(length - 1, 'a');
        QTest::addRow("needle of %lld", qlonglong(length))
            << QByteArray(300, 'x') + needle.toUpper() + "x" << needle << qsizetype(0)
            << qsizetype(300);
    }
}

void TestTextCutting::searchesWithoutCase()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, needle);
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, found);
    QCOMPARE(indexOfIgnoringCase(text, needle, from), found);
}

QTEST_APPLESS_MAIN(TestTextCutting)
#include "tst_textcutting.moc"
