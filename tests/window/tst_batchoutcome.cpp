// What a batch tells when it ends, driven through the real window: the pages
// it did not file, each with its saved name, number and reason, then its
// summary as the last line; and a status bar that never hides the summary's
// end.

#include "WindowTestSupport.h"
#include "window/SummaryLabel.h"

#include <QLineEdit>

class TestBatchOutcome : public QObject {
    Q_OBJECT

private slots:
    void listsThePagesNotFiledBeforeTheSummary_data();
    void listsThePagesNotFiledBeforeTheSummary();
    void theStatusBarKeepsTheSummarysEndInSight();
};

void TestBatchOutcome::listsThePagesNotFiledBeforeTheSummary_data()
{
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("move");
    QTest::newRow("rename and move") << true << true;
    QTest::newRow("move only") << false << true;
}

void TestBatchOutcome::listsThePagesNotFiledBeforeTheSummary()
{
    QFETCH(bool, rename);
    QFETCH(bool, move);
    const WindowUnderTest window;
    const TestFolder source, archive;
    source.write(QStringLiteral("Карта перевала.htm"), savedPage("2336.htm"));
    source.write(QStringLiteral("Ночёвка.htm"), savedPage("2337.htm"));
    source.write(QStringLiteral("Другой форум.htm"), savedPage("9000.htm", "14"));
    source.write(QStringLiteral("Без номера.htm"), "<a href=\"/cgi-bin/forum/forum9.cgi\">");
    // The archive holds another page under the first one's number.
    archive.write(QStringLiteral("2336.htm"), "another page");
    window.setFolders(source.path(), archive.path());
    window.find<QLineEdit>("forum_num")->setText(QStringLiteral("9"));
    window.click("Button1");
    window.setChoices(rename, move);
    window.click("Button2");

    // Another forum's page is no failure of filing; a page without a number
    // is, and the one whose number the archive holds keeps its saved name.
    const QStringList lines = window.logLines();
    const QString summary =
        QStringLiteral("Проанализировано: 4, переименовано: %1, перемещено: 1, ошибок: 2")
            .arg(rename ? 1 : 0);
    QCOMPARE(window.status(), summary);
    QCOMPARE(lines.mid(lines.size() - 4),
             (QStringList{QStringLiteral("Не перенесены (2):"),
                          QStringLiteral("  Без номера.htm: нет цифрового имени"),
                          QStringLiteral("  Карта перевала.htm (номер 2336.htm): в архиве уже "
                                         "есть 2336.htm, другой файл"),
                          summary}));
    QVERIFY(source.exists(QStringLiteral("Карта перевала.htm")));
    QCOMPARE(archive.contents(QStringLiteral("2337.htm")), savedPage("2337.htm"));

    // A batch that files everything lists nothing before its summary.
    QVERIFY(QFile::remove(archive.path(QStringLiteral("2336.htm"))));
    window.click("Button2");
    const QStringList again = window.logLines();
    QVERIFY(!again.mid(lines.size()).contains(QStringLiteral("Не перенесены (2):")));
    QVERIFY(again.mid(lines.size()).contains(QStringLiteral("Не перенесены (1):")));
    QCOMPARE(again.last(), window.status());
    QVERIFY2(window.status().endsWith(QStringLiteral("ошибок: 1")), qPrintable(window.status()));
}

void TestBatchOutcome::theStatusBarKeepsTheSummarysEndInSight()
{
    const WindowUnderTest window;
    auto* const label = window.find<SummaryLabel>("StatusSummary");
    const QString summary = QStringLiteral("Проанализировано: 1234, переименовано: 1200, "
                                           "перемещено: 1190 (с папками: 1100), ошибок: 4");
    window.find<QStatusBar>("StatusBar1")->showMessage(summary);
    QCOMPARE(label->fullText(), summary);
    QCOMPARE(label->accessibleName(), summary);

    // Too narrow for the whole text: shortened in the middle, the end kept,
    // the whole text the tooltip.
    label->resize(label->fontMetrics().horizontalAdvance(summary) / 2, label->height());
    QVERIFY(label->text() != summary);
    QVERIFY2(label->text().endsWith(QStringLiteral("ошибок: 4")), qPrintable(label->text()));
    QVERIFY(label->text().startsWith(QStringLiteral("Проанализировано")));
    QCOMPARE(label->toolTip(), summary);

    // Room enough again: the whole text, no tooltip.
    label->resize(label->fontMetrics().horizontalAdvance(summary) * 2, label->height());
    QCOMPARE(label->text(), summary);
    QCOMPARE(label->toolTip(), QString());
}

QTEST_MAIN(TestBatchOutcome)
#include "tst_batchoutcome.moc"
