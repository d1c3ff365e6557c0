#include "LinksAndFifos.h"
#include "TestFolder.h"
#include "pages/FileComparison.h"

#include <QTest>

class TestFileComparison : public QObject {
    Q_OBJECT

private slots:
    void comparesEveryByte_data();
    void comparesEveryByte();
};

void TestFileComparison::comparesEveryByte_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second"); // "<folder>" and "<link>" stand for no file
    QTest::addColumn<std::optional<bool>>("same");

    const QByteArray page = QByteArray(200 * 1024, 'p') + "end";
    QTest::newRow("the same bytes") << page << page << std::optional(true);
    QTest::newRow("two empty files") << QByteArray() << QByteArray() << std::optional(true);
    QTest::newRow("differing in the first byte")
        << page << QByteArray(page).replace(0, 1, "q") << std::optional(false);
    QTest::newRow("differing only in the last block")
        << page << QByteArray(page).replace(page.size() - 1, 1, "D") << std::optional(false);
    QTest::newRow("one the beginning of the other")
        << page << page.first(128 * 1024) << std::optional(false);
    QTest::newRow("longer by one byte") << page << page + "!" << std::optional(false);
    QTest::newRow("a folder") << page << QByteArray("<folder>") << std::optional<bool>();
    QTest::newRow("a symbolic link to the same file")
        << page << QByteArray("<link>") << std::optional<bool>();
}

void TestFileComparison::comparesEveryByte()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(std::optional<bool>, same);
    const TestFolder folder;
    folder.write(QStringLiteral("a.htm"), first);
    if (second == "<folder>")
        folder.makeFolder(QStringLiteral("b.htm"));
    else if (second == "<link>") {
        const QString noLink =
            makeSymbolicLink(QStringLiteral("a.htm"), folder.path(QStringLiteral("b.htm")));
        if (!noLink.isEmpty())
            QSKIP(qPrintable(noLink));
    } else
        folder.write(QStringLiteral("b.htm"), second);
    QCOMPARE(holdTheSameBytes(folder.path(QStringLiteral("a.htm")),
                              folder.path(QStringLiteral("b.htm"))),
             same);
    QCOMPARE(holdTheSameBytes(folder.path(QStringLiteral("b.htm")),
                              folder.path(QStringLiteral("a.htm"))),
             same);
}

QTEST_APPLESS_MAIN(TestFileComparison)
#include "tst_filecomparison.moc"
