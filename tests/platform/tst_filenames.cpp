#include "platform/FileNames.h"

#include <QDir>
#include <QTest>

class TestFileNames : public QObject {
    Q_OBJECT

private slots:
    void roundTripsEveryName_data();
    void roundTripsEveryName();
    void readsEachByteAsItsCharacterOrEscape_data();
    void readsEachByteAsItsCharacterOrEscape();
    void writesEachEscapeAsItsByte_data();
    void writesEachEscapeAsItsByte();
    void writesUnitsBesideTheEscapesAsCharacters();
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
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf"
                                                   "12.htm");
    QTest::newRow("an escape's own UTF-8") << QByteArray("\xed\xb2\x80.htm");
    QTest::newRow("low half in the escapes' range") << QByteArray("\xf0\x90\x82\x80.htm");
    QTest::newRow("stray byte after a valid name") << QByteArray("\xd1\x82.htm\x80");
}

void TestFileNames::roundTripsEveryName()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeFileName(decodeFileName(bytes)), bytes);
}

namespace {

QString units(std::initializer_list<char16_t> list)
{
    QString text;
    for (const char16_t unit : list)
        text += QChar(unit);
    return text;
}

} // namespace

void TestFileNames::readsEachByteAsItsCharacterOrEscape_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    const QByteArray valid("\xd1\x82\xd0\xb5\xd0\xbc\xd0\xb0 \xf0\x9f\x98\x80.html");
    QTest::newRow("valid as Qt reads it") << valid << QString::fromUtf8(valid);
    QTest::newRow("byte order mark kept") << QByteArray("\xef\xbb\xbf") << units({0xFEFF});
    // One invalid byte takes one character and leaves its neighbours readable.
    QTest::newRow("stray byte") << QByteArray("a\xffz") << units({'a', 0xDCFF, 'z'});
    QTest::newRow("an escape's own UTF-8")
        << QByteArray("\xed\xb2\x80") << units({0xDCED, 0xDCB2, 0xDC80});
    QTest::newRow("valid, then a stray byte")
        << QByteArray("\xd1\x8f\x80") << units({0x044F, 0xDC80});
    // Beyond the basic plane, a character whose low unit lies among the escapes.
    QTest::newRow("a pair whose low unit looks like an escape, then a stray byte")
        << QByteArray("\xf0\x9d\xb2\x80\xff") << units({0xD837, 0xDC80, 0xDCFF});
}

void TestFileNames::readsEachByteAsItsCharacterOrEscape()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QCOMPARE(decodeFileName(bytes), name);
}

void TestFileNames::writesEachEscapeAsItsByte_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no escape") << QStringLiteral("тема.htm")
                               << QByteArray("\xd1\x82\xd0\xb5\xd0\xbc\xd0\xb0.htm");
    QTest::newRow("escape alone") << units({0xDC80}) << QByteArray("\x80");
    QTest::newRow("escape among characters")
        << units({'a', 0xDCFF, 0x044F}) << QByteArray("a\xff\xd1\x8f");
    QTest::newRow("pair whose low half looks like an escape")
        << units({0xD800, 0xDC80}) << QByteArray("\xf0\x90\x82\x80");
    QTest::newRow("escape after a pair")
        << units({0xD83D, 0xDE00, 0xDCC0}) << QByteArray("\xf0\x9f\x98\x80\xc0");
}

// A lone surrogate beside the escapes' range is a character of its own, not
// a byte: how it is written is the system's affair, as long as it is not
// taken for the byte it would stand for.
void TestFileNames::writesUnitsBesideTheEscapesAsCharacters()
{
    for (const char16_t unit : {char16_t(0xDC7F), char16_t(0xDD00)}) {
        const QByteArray bytes = encodeFileName(units({unit}));
        QVERIFY2(!bytes.isEmpty() && bytes != QByteArray(1, char(unit & 0xFF)),
                 bytes.toHex().constData());
    }
}

void TestFileNames::writesEachEscapeAsItsByte()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeFileName(name), bytes);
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
