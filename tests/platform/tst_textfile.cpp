// A text written as the system's own text files are: UTF-8, the system's
// line ends, and on Windows a byte order mark first.

#include "TestFolder.h"
#include "platform/TextFile.h"
#include "platform/TextFileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

// Set by the build, not by asking the code under test. The expected bytes and the expected
// convention both hang on this one switch, so a text file convention that disagrees with the build
// fails here.
constexpr bool windowsTextFiles = PAGES_WINDOWS_TEXT_FILES;

// The bytes as the system's files hold them: "|" stands for the line end.
QByteArray asTheSystemWrites(QByteArray bytes)
{
    // Since each "|" is turned into a line end, no row can expect a literal "|" in its text.
    bytes.replace('|', windowsTextFiles ? "\r\n" : "\n");
    // The mark goes on whatever the length: asTheSystemWrites("") is three bytes where the switch
    // is on, and no bytes elsewhere.
    return windowsTextFiles ? "\xEF\xBB\xBF" + bytes : bytes;
}

} // namespace

class TestTextFile : public QObject {
    Q_OBJECT

private slots:
    void theSystemsConvention();
    void bytesOfAText_data();
    void bytesOfAText();
    void writesTheFileWhole_data();
    void writesTheFileWhole();
    void saysWhyItCannotWrite_data();
    void saysWhyItCannotWrite();
};

void TestTextFile::theSystemsConvention()
{
    const TextFileConvention convention = systemTextFileConvention();
    QCOMPARE(convention.lineEnd, QByteArrayView(windowsTextFiles ? "\r\n" : "\n"));
    QCOMPARE(convention.byteOrderMark, windowsTextFiles);
}

void TestTextFile::bytesOfAText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("an empty text has no line") << QString() << asTheSystemWrites("");
    // A last line without a line end gets one: "a" becomes "a\n", or "a\r\n" after the mark.
    QTest::newRow("one line, ended") << QStringLiteral("a") << asTheSystemWrites("a|");
    QTest::newRow("lines in UTF-8") << QStringLiteral("нашли 4\n/pages/тема.htm")
                                    << asTheSystemWrites("нашли 4|/pages/тема.htm|");
    // A line end that closes the text is not taken for the one to be added: three in the text make
    // four in the bytes.
    QTest::newRow("empty lines stay") << QStringLiteral("\na\n\n") << asTheSystemWrites("|a|||");
    QTest::newRow("a carriage return within a line is the line's")
        << QStringLiteral("a\rb") << asTheSystemWrites("a\rb|");
    // QString holds this character as two surrogates, which must come out as one sequence of four
    // bytes, not as two of three.
    QTest::newRow("a character beyond 16 bits")
        << QStringLiteral("\U0001F600") << asTheSystemWrites("\xF0\x9F\x98\x80|");
}

void TestTextFile::bytesOfAText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(systemTextFileBytes(text), bytes);
}

void TestTextFile::writesTheFileWhole_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::newRow("a new file") << false;
    QTest::newRow("over a longer file") << true;
}

void TestTextFile::writesTheFileWhole()
{
    QFETCH(bool, fileThere);
    const TestFolder folder;
    const QString path = folder.path(QStringLiteral("лог.txt"));
    // The new text takes 18 bytes, or 23 with the mark and "\r\n", so any of the 1000 old bytes
    // left behind it would show in the comparison.
    if (fileThere)
        folder.write(QStringLiteral("лог.txt"), QByteArray(1000, 'x'));
    // An empty optional means success; a failure would hand back its reason.
    QCOMPARE(writeSystemTextFile(path, QStringLiteral("строка\nline")), std::nullopt);
    QCOMPARE(TestFolder::read(path), asTheSystemWrites("строка|line|"));
    // Nothing of the writing is left beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("лог.txt")});
}

void TestTextFile::saysWhyItCannotWrite_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a folder that is not there") << QStringLiteral("missing/log.txt");
    QTest::newRow("a folder by the name") << QStringLiteral("sub");
}

void TestTextFile::saysWhyItCannotWrite()
{
    QFETCH(QString, name);
    const TestFolder folder;
    folder.makeFolder(QStringLiteral("sub"));
    const std::optional<QString> reason =
        writeSystemTextFile(folder.path(name), QStringLiteral("line"));
    QVERIFY(reason.has_value());
    QVERIFY(!reason->isEmpty());
    // A missing parent folder is reported, not made on the way.
    QVERIFY(!folder.exists(QStringLiteral("missing")));
    // Nor may a folder standing at the name give way to the file.
    QVERIFY(QFileInfo(folder.path(QStringLiteral("sub"))).isDir());
}

QTEST_MAIN(TestTextFile)
#include "tst_textfile.moc"
