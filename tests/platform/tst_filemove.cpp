#include "TestFolder.h"
#include "platform/FileMove.h"

#include <QDir>
#include <QTest>

namespace {

const QByteArray page("<html>page\r\n</html>");
const QByteArray theirs("someone else's file");

} // namespace

class TestFileMove : public QObject {
    Q_OBJECT

private slots:
    void movesWithinAFileSystem();
    void movesAFolderWithinAFileSystem();
    void neverReplacesOrLosesAnything_data();
    void neverReplacesOrLosesAnything();
};

void TestFileMove::movesWithinAFileSystem()
{
    const TestFolder source, destination;
    source.write(QStringLiteral("a.htm"), page);
    QVERIFY(
        !moveFile(source.path(QStringLiteral("a.htm")), destination.path(QStringLiteral("1.htm"))));
    QVERIFY(!source.exists(QStringLiteral("a.htm")));
    QCOMPARE(destination.contents(QStringLiteral("1.htm")), page);
}

void TestFileMove::movesAFolderWithinAFileSystem()
{
    const TestFolder folder;
    folder.makeFolder(QStringLiteral("pics.html"));
    folder.write(QStringLiteral("pics.html/x.gif"), page);
    QVERIFY(!moveFile(folder.path(QStringLiteral("pics.html")), folder.path(QStringLiteral("7"))));
    QCOMPARE(folder.contents(QStringLiteral("7/x.gif")), page);
}

void TestFileMove::neverReplacesOrLosesAnything_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("targetBefore"); // what stands at the target, if anything
    QTest::newRow("target file exists") << QStringLiteral("t.htm") << theirs;
    QTest::newRow("target is an empty folder") << QStringLiteral("empty") << QByteArray();
    QTest::newRow("target is a folder with files") << QStringLiteral("full") << QByteArray();
    QTest::newRow("target folder missing") << QStringLiteral("nowhere/t.htm") << QByteArray();
    QTest::newRow("target name too long") << QString(300, QLatin1Char('9')) << QByteArray();
    QTest::newRow("same path") << QStringLiteral("a.htm") << page;
}

void TestFileMove::neverReplacesOrLosesAnything()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, targetBefore);
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), page);
    folder.write(QStringLiteral("t.htm"), theirs);
    folder.makeFolder(QStringLiteral("empty"));
    folder.makeFolder(QStringLiteral("full"));
    folder.write(QStringLiteral("full/x"), theirs);

    QVERIFY(moveFile(folder.path(QStringLiteral("a.htm")), folder.path(target)));
    QCOMPARE(folder.contents(QStringLiteral("a.htm")), page);
    QCOMPARE(folder.contents(QStringLiteral("t.htm")), theirs);
    QCOMPARE(folder.contents(QStringLiteral("full/x")), theirs);
    QVERIFY(QDir(folder.path(QStringLiteral("empty"))).isEmpty());
    if (!targetBefore.isEmpty())
        QCOMPARE(folder.contents(target), targetBefore);
}

QTEST_APPLESS_MAIN(TestFileMove)
#include "tst_filemove.moc"
