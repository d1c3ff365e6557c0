// What the platform's file operations cost, on the system built for: the
// page scan, reading a page, the index put in place, and a page moved within
// one volume and across two (copied, made durable, checked and claimed).
// Run with -tickcounter or -iterations N for steadier figures; the move
// across volumes needs a folder on another volume, by default /dev/shm (on
// Wine Z:/dev/shm), or as PAGES_SECOND_VOLUME names it.

#include "platform/FileMove.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/FileSearch.h"
#include "platform/PageTextStream.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QString secondVolume()
{
    QString named = qEnvironmentVariable("PAGES_SECOND_VOLUME");
    if (named.isEmpty())
        named = QDir(QStringLiteral("Z:/dev/shm")).exists() ? QStringLiteral("Z:/dev/shm")
                                                            : QStringLiteral("/dev/shm");
    return QDir(named).exists() && QStorageInfo(named) != QStorageInfo(QDir::tempPath())
               ? named
               : QString();
}

} // namespace

class BenchPlatform : public QObject {
    Q_OBJECT

private slots:
    void scanAFolder_data();
    void scanAFolder();
    void readAPage();
    void replaceTheIndex();
    void moveWithinAVolume();
    void moveAcrossVolumes_data();
    void moveAcrossVolumes();

private:
    QTemporaryDir m_folder;
};

void BenchPlatform::scanAFolder_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("found");
    QTest::newRow("1000 pages, 1000 other files") << 1000 << QStringLiteral("*.htm?") << 1000;
    QTest::newRow("10000 pages, 10000 other files") << 10000 << QStringLiteral("*.htm?") << 10000;
    // What a batch looks for before it begins: none, as a rule.
    QTest::newRow("working files among 10000 pages") << 10000 << QStringLiteral(".moving-*") << 0;
}

void BenchPlatform::scanAFolder()
{
    QFETCH(int, pages);
    QFETCH(QString, mask);
    QFETCH(int, found);
    const QTemporaryDir folder(m_folder.filePath(QStringLiteral("scan-XXXXXX")));
    for (int page = 0; page < pages; ++page) {
        writeFile(composePath(folder.path(), QString::number(page) + QStringLiteral(".htm")), "p");
        writeFile(composePath(folder.path(), QString::number(page) + QStringLiteral(".gif")), "g");
    }
    qsizetype names = 0;
    QBENCHMARK
    {
        names = findFiles(folder.path(), mask).value_or(QStringList()).size();
    }
    QCOMPARE(names, found);
}

void BenchPlatform::readAPage()
{
    const QString path = composePath(m_folder.path(), QStringLiteral("page.htm"));
    writeFile(path, QByteArray("<p>a line of a topic page</p>\r\n").repeated(32 * 1024));
    qsizetype size = 0;
    QBENCHMARK
    {
        size = readPageText(path, std::numeric_limits<qsizetype>::max()).size();
    }
    QVERIFY(size > 0);
}

void BenchPlatform::replaceTheIndex()
{
    const QByteArray index = QByteArray("<a href=\"12345.htm\">12345</a><br>\r\n").repeated(3000);
    QBENCHMARK
    {
        QCOMPARE(replaceFile(m_folder.path(), QStringLiteral("index.html"), index),
                 std::error_code());
    }
}

void BenchPlatform::moveWithinAVolume()
{
    const QString here = composePath(m_folder.path(), QStringLiteral("a.htm"));
    const QString there = composePath(m_folder.path(), QStringLiteral("b.htm"));
    writeFile(here, "page");
    QBENCHMARK
    {
        QCOMPARE(moveFile(here, there), std::error_code());
        QCOMPARE(moveFile(there, here), std::error_code());
    }
}

void BenchPlatform::moveAcrossVolumes_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("a 100 KiB page") << 100 * 1024;
    QTest::newRow("a 10 MiB page") << 10 * 1024 * 1024;
}

void BenchPlatform::moveAcrossVolumes()
{
    QFETCH(int, size);
    const QString volume = secondVolume();
    if (volume.isEmpty())
        QSKIP("no folder on a second volume: set PAGES_SECOND_VOLUME");
    const QTemporaryDir there(volume + QStringLiteral("/pages-bench-XXXXXX"));
    const QString from = composePath(m_folder.path(), QStringLiteral("p.htm"));
    const QString to = composePath(there.path(), QStringLiteral("p.htm"));
    writeFile(from, QByteArray(size, 'p'));
    QBENCHMARK
    {
        QCOMPARE(moveFile(from, to), std::error_code());
        QCOMPARE(moveFile(to, from), std::error_code());
    }
}

QTEST_APPLESS_MAIN(BenchPlatform)
#include "bench_platform.moc"
