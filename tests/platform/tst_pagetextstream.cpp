#include "ErrorOf.h"
#include "LinksAndFifos.h"
#include "TestFolder.h"
#include "platform/LineBreaks.h"
#include "platform/PageTextStream.h"
#include "platform/PlatformError.h"

#include <QTest>

namespace {

constexpr qsizetype noLimit = std::numeric_limits<qsizetype>::max();

// The page text of bytes, byte by byte, as a reader would write it out.
QByteArray literalPageText(const QByteArray& bytes)
{
    QByteArray text;
    for (qsizetype at = 0; at < bytes.size() && bytes[at] != '\0'; ++at) {
        if (bytes[at] == '\r' || bytes[at] == '\n') {
            text += "\r\n";
            if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n')
                ++at;
        } else {
            text += bytes[at];
        }
    }
    return text;
}

} // namespace

class TestPageTextStream : public QObject {
    Q_OBJECT

private slots:
    void readsPageText_data();
    void readsPageText();
    void joinsALineBreakSplitBetweenPieces();
    void readsLongRunsOfText_data();
    void readsLongRunsOfText();
    void readsPiecesOfTheSizeAskedFor_data();
    void readsPiecesOfTheSizeAskedFor();
    void refusesWhatCannotBeOpened_data();
    void refusesWhatCannotBeOpened();
    void enforcesTheCapacity_data();
    void enforcesTheCapacity();
    void tellsTheDigestAndLengthOfAWholeFile_data();
    void tellsTheDigestAndLengthOfAWholeFile();
};

void TestPageTextStream::readsPageText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("no line break") << QByteArray("abc") << QByteArray("abc");
    QTest::newRow("crlf stays") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone lf") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone cr") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lf cr is two breaks") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
    QTest::newRow("cr cr lf is two breaks") << QByteArray("a\r\r\nb") << QByteArray("a\r\n\r\nb");
    QTest::newRow("only breaks") << QByteArray("\n\n\r") << QByteArray("\r\n\r\n\r\n");
    QTest::newRow("stops at the first zero byte")
        << QByteArray("ab\ncd\0ef\n", 9) << QByteArray("ab\r\ncd");
    QTest::newRow("zero byte first") << QByteArray("\0abc", 4) << QByteArray();
    QTest::newRow("binary bytes stay")
        << QByteArray("\x01\xff\x7f\x80") << QByteArray("\x01\xff\x7f\x80");
}

void TestPageTextStream::readsPageText()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, text);
    const TestFolder folder;
    folder.write(QStringLiteral("p.htm"), file);
    QCOMPARE(readPageText(folder.path(QStringLiteral("p.htm")), noLimit), text);
    QCOMPARE(folder.contents(QStringLiteral("p.htm")), file); // reading never writes
    // By name in a held folder, in pieces smaller than its reads.
    const PageFolder held(folder.path());
    PageTextStream stream(held, QStringLiteral("p.htm"), 2, 3);
    QByteArray byName;
    while (stream.readPiece(byName)) {
    }
    QCOMPARE(byName, text);
}

void TestPageTextStream::joinsALineBreakSplitBetweenPieces()
{
    // Put the CR last in the first piece and its LF first in the next.
    const TestFolder folder;
    QByteArray file(PageTextStream::defaultPieceSize - 1, 'x');
    file += "\r\ny\n";
    folder.write(QStringLiteral("p.htm"), file);
    const QByteArray text = readPageText(folder.path(QStringLiteral("p.htm")), noLimit);
    QCOMPARE(text.size(), file.size() + 1);
    QVERIFY(text.endsWith("x\r\ny\r\n"));
}

void TestPageTextStream::readsLongRunsOfText_data()
{
    // Pages are read many bytes at a time: each line break or 0 byte here
    // stands at every place around the edges of such runs, at the end of a
    // piece and at the start of the next.
    QTest::addColumn<QByteArray>("breaks");
    QTest::newRow("crlf") << QByteArray("\r\n");
    QTest::newRow("lone lf") << QByteArray("\n");
    QTest::newRow("lone cr") << QByteArray("\r");
    QTest::newRow("lf cr") << QByteArray("\n\r");
    QTest::newRow("cr cr lf") << QByteArray("\r\r\n");
    QTest::newRow("cr, then a zero byte") << QByteArray("\r\0", 2);
    QTest::newRow("a zero byte") << QByteArray("\0", 1);
}

void TestPageTextStream::readsLongRunsOfText()
{
    QFETCH(QByteArray, breaks);
    const TestFolder folder;
    for (qsizetype place = 0; place < 200; ++place) {
        QByteArray file(300, 'x');
        file.replace(place, breaks.size(), breaks);
        // And a run of CR LF and lone breaks behind it, as saved pages mix them.
        for (qsizetype at = place + 40; at + 2 < file.size(); at += 37)
            file.replace(at, 2, at % 2 ? "\r\n" : "\n\n");
        folder.write(QStringLiteral("p.htm"), file);
        const QByteArray expected = literalPageText(file);
        for (const qsizetype pieceSize : {qsizetype(1), qsizetype(63), qsizetype(64), qsizetype(65),
                                          qsizetype(129), PageTextStream::defaultPieceSize}) {
            PageTextStream stream(folder.path(QStringLiteral("p.htm")), pieceSize);
            QByteArray text;
            while (stream.readPiece(text)) {
            }
            QCOMPARE(text, expected);
            QCOMPARE(stream.endedAtTheFilesEnd(), !file.contains('\0'));
        }
        // Every way this machine has of writing them, whichever the reading takes.
        const qsizetype zero = file.indexOf('\0');
        const char* const end = file.constData() + file.size();
        for (const CrLfWriter write : crLfWritersForTests()) {
            QByteArray out(2 * file.size(), Qt::Uninitialized);
            const CrLfWritten written = write(file.constData(), end, out.data());
            QCOMPARE(QByteArray(out.constData(), written.writtenTo - out.constData()), expected);
            QCOMPARE(written.readTo, zero < 0 ? end : file.constData() + zero);
        }
    }
}

void TestPageTextStream::readsPiecesOfTheSizeAskedFor_data()
{
    QTest::addColumn<qsizetype>("pieceSize");
    QTest::addColumn<qsizetype>("readSize");
    QTest::newRow("one byte") << qsizetype(1) << qsizetype(0);
    QTest::newRow("a small piece") << qsizetype(1000) << qsizetype(0);
    QTest::newRow("the default") << PageTextStream::defaultPieceSize << qsizetype(0);
    QTest::newRow("larger than the default")
        << 3 * PageTextStream::defaultPieceSize << qsizetype(0);
    QTest::newRow("pieces of one read") << qsizetype(1000) << qsizetype(3000);
    QTest::newRow("a read that is no whole number of pieces") << qsizetype(1000) << qsizetype(2500);
    QTest::newRow("reads larger than the default")
        << qsizetype(1000) << 2 * PageTextStream::defaultPieceSize;
}

void TestPageTextStream::readsPiecesOfTheSizeAskedFor()
{
    QFETCH(qsizetype, pieceSize);
    QFETCH(qsizetype, readSize);
    const TestFolder folder;
    QByteArray file;
    for (int line = 0; file.size() < 2 * std::max(pieceSize, readSize) + 10; ++line)
        file += "line " + QByteArray::number(line) + "\r\n";
    folder.write(QStringLiteral("p.htm"), file);
    PageTextStream stream(folder.path(QStringLiteral("p.htm")), pieceSize, readSize);
    QByteArray text;
    QVERIFY(stream.readPiece(text));
    QCOMPARE(text, file.left(pieceSize));
    QVERIFY(stream.readPiece(text));
    QCOMPARE(text, file.left(2 * pieceSize));
    while (stream.readPiece(text)) {
    }
    QCOMPARE(text, file);
}

void TestPageTextStream::refusesWhatCannotBeOpened_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << QStringLiteral("gone.htm");
    QTest::newRow("folder") << QStringLiteral("pics.html");
    QTest::newRow("fifo") << QStringLiteral("pipe.htm");
    QTest::newRow("symbolic link to a page") << QStringLiteral("link.htm");
    QTest::newRow("symbolic link to nothing") << QStringLiteral("dangling.htm");
}

void TestPageTextStream::refusesWhatCannotBeOpened()
{
    QFETCH(QString, name);
    const TestFolder folder;
    folder.makeFolder(QStringLiteral("pics.html"));
    folder.write(QStringLiteral("a.htm"), "<html>a page</html>");
    const QString path = folder.path(name);
    QString whyNot;
    if (name == QLatin1String("pipe.htm"))
        whyNot = makeFifo(path);
    else if (name == QLatin1String("link.htm"))
        whyNot = makeSymbolicLink(QStringLiteral("a.htm"), path);
    else if (name == QLatin1String("dangling.htm"))
        whyNot = makeSymbolicLink(QStringLiteral("gone.htm"), path);
    if (!whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    QCOMPARE(errorOf([&] { (void)readPageText(path, noLimit); }),
             QStringLiteral("Cannot open file ") + path);
    const PageFolder held(folder.path());
    QCOMPARE(errorOf([&] { const PageTextStream byName(held, name); }),
             QStringLiteral("Cannot open file ") + path);
    // A folder that cannot be held still names the page in the message.
    const QString missing = folder.path(QStringLiteral("gone"));
    const PageFolder gone(missing);
    QCOMPARE(errorOf([&] { const PageTextStream inGone(gone, name); }),
             QStringLiteral("Cannot open file ") + composePath(missing, name));
}

void TestPageTextStream::enforcesTheCapacity_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qsizetype>("capacity");
    QTest::addColumn<bool>("fits");
    QTest::newRow("exactly full") << QByteArray("abcd") << qsizetype(4) << true;
    QTest::newRow("one over") << QByteArray("abcde") << qsizetype(4) << false;
    QTest::newRow("line breaks count as written") << QByteArray("ab\n") << qsizetype(3) << false;
    QTest::newRow("bytes behind a zero do not count")
        << QByteArray("ab\0cdef", 7) << qsizetype(2) << true;
    const qsizetype mebibytes64 = 64 * 1024 * 1024;
    QTest::newRow("64 MiB page") << QByteArray(mebibytes64, 'a') << mebibytes64 << true;
    QTest::newRow("64 MiB and one byte")
        << QByteArray(mebibytes64 + 1, 'a') << mebibytes64 << false;
}

void TestPageTextStream::enforcesTheCapacity()
{
    QFETCH(QByteArray, file);
    QFETCH(qsizetype, capacity);
    QFETCH(bool, fits);
    const TestFolder folder;
    folder.write(QStringLiteral("p.htm"), file);
    const QString path = folder.path(QStringLiteral("p.htm"));
    QCOMPARE(errorOf([&] { (void)readPageText(path, capacity); }),
             fits ? QStringLiteral("<no error>") : QStringLiteral("Text exceeds memo capacity"));
}

QTEST_APPLESS_MAIN(TestPageTextStream)
void TestPageTextStream::tellsTheDigestAndLengthOfAWholeFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("whole"); // the text is made of all of it
    QTest::newRow("a page") << QByteArray("a\nb\r\n") << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("larger than a piece")
        << QByteArray(PageTextStream::defaultPieceSize + 10, 'x') << true;
    QTest::newRow("a zero byte ends its text") << QByteArray("ab\0cd", 5) << false;
}

void TestPageTextStream::tellsTheDigestAndLengthOfAWholeFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, whole);
    const TestFolder folder;
    folder.write(QStringLiteral("p.htm"), file);
    const PageTextAndDigest read =
        readPageTextAndDigest(folder.path(QStringLiteral("p.htm")), noLimit);
    QCOMPARE(read.digest.has_value(), whole);
    QCOMPARE(read.length, whole ? std::optional<qint64>(file.size()) : std::nullopt);
}

#include "tst_pagetextstream.moc"
