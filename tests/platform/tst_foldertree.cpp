// The working folder a companion folder's tree is moved into: one name the
// system takes, whatever the folder's name.

#include "TestFolder.h"
#include "platform/FolderTree.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

class TestFolderTree : public QObject {
    Q_OBJECT

private slots:
    void makesTheWorkingFolderWithinOneName_data();
    void makesTheWorkingFolderWithinOneName();
};

namespace {

QString beyond16Bits(int count)
{
    QString pairs = QStringLiteral("a");
    for (int i = 0; i < count; ++i)
        pairs += QStringLiteral("\U0001F600");
    return pairs + QStringLiteral("_files");
}

} // namespace

void TestFolderTree::makesTheWorkingFolderWithinOneName_data()
{
    QTest::addColumn<QString>("name");
    // How much of the name the working folder keeps where both systems keep
    // the same, or -1: Linux counts bytes, Windows UTF-16 units.
    QTest::addColumn<qsizetype>("kept");
    QTest::newRow("a short name") << QStringLiteral("Тема_files") << qsizetype(10);
    // ".moving-", 240 characters and "-XXXXXX" are 255.
    QTest::newRow("the longest name kept whole") << QString(240, u'x') << qsizetype(240);
    QTest::newRow("one character more") << QString(241, u'x') << qsizetype(240);
    QTest::newRow("246 characters")
        << QString(240, u'x') + QStringLiteral("_files") << qsizetype(240);
    // 246 bytes of UTF-8, shortened on Linux; 126 units, kept on Windows.
    QTest::newRow("246 bytes") << QString(120, u'ж') + QStringLiteral("_files") << qsizetype(-1);
    // After one letter, pairs of surrogates: the cut falls inside a pair, as
    // Linux counts (4 bytes a character) and as Windows does (2 units).
    QTest::newRow("characters beyond 16 bits, by bytes") << beyond16Bits(60) << qsizetype(-1);
    QTest::newRow("characters beyond 16 bits, by units") << beyond16Bits(120) << qsizetype(-1);
}

void TestFolderTree::makesTheWorkingFolderWithinOneName()
{
    QFETCH(QString, name);
    QFETCH(qsizetype, kept);
    const TestFolder parent;
    const WorkingFolder working = makeWorkingFolder(parent.path(), name);
    QCOMPARE(working.error, std::error_code());
    const QString made = QFileInfo(working.path).fileName();
    QVERIFY2(parent.exists(made), qPrintable(working.path));
    QVERIFY2(QFileInfo(working.path).isDir(), qPrintable(working.path));
    const QRegularExpressionMatch parts =
        QRegularExpression(QStringLiteral("^\\.moving-(.+)-[a-z0-9]{6}$"),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(made);
    QVERIFY2(parts.hasMatch(), qPrintable(made));
    const QString keptPart = parts.captured(1);
    QVERIFY(name.startsWith(keptPart));
    // No character is split by the cut.
    QVERIFY(!keptPart.back().isHighSurrogate());
    if (kept >= 0)
        QCOMPARE(keptPart.size(), kept);
}

QTEST_APPLESS_MAIN(TestFolderTree)
#include "tst_foldertree.moc"
