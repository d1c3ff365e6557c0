#include "window/PageBodyView.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

QString run(qsizetype length)
{
    return QString(length, QLatin1Char('x'));
}

// How the box holds a text: one paragraph per line, CR LF read as one break.
QString asTheBoxHoldsIt(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A box of the body box's kind: wrapped at its width, with a vertical scroll bar.
class BodyBox {
public:
    BodyBox()
    {
        m_box.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        m_box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_box.resize(490, 156);
        m_box.show();
    }
    QPlainTextEdit& box() { return m_box; }

private:
    QPlainTextEdit m_box;
};

} // namespace

class TestPageBodyView : public QObject {
    Q_OBJECT

private slots:
    void showsThePageText_data();
    void showsThePageText();
    void wrapsALongRunAtTheBoxWidth();
    void keepsWordsWholeOnAnOrdinaryPage();
    void givesShortLinesFewParagraphs_data();
    void givesShortLinesFewParagraphs();
    void showsAHugeRunInParagraphsAScreenCanHold();
};

void TestPageBodyView::showsThePageText_data()
{
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrapsAnywhere");

    const QString page = QStringLiteral("<html>\r\n<title>Тема</title>\r\n<p>Текст сообщения");
    QTest::newRow("empty page") << QString() << QString() << false;
    QTest::newRow("ordinary page") << QString() << page << false;
    QTest::newRow("words up to the longest kept whole")
        << QString() << run(1000) + QStringLiteral(" ") + run(1000) << false;
    QTest::newRow("a run one longer") << QString() << run(1001) << true;
    QTest::newRow("a long run behind ordinary lines")
        << QString() << page + QStringLiteral("\r\n") + run(5000) << true;
    QTest::newRow("a run broken by a line break")
        << QString() << run(900) + QStringLiteral("\r\n") + run(900) << false;
    QTest::newRow("ordinary page after a long run") << run(20000) << page << false;
    QTest::newRow("long run after an ordinary page") << page << run(20000) << true;
    QTest::newRow("line breaks alone")
        << QString() << QStringLiteral("\r\n").repeated(300) << false;
    QTest::newRow("short lines, some of them empty")
        << QString() << QStringLiteral("<br>\r\n\r\na\nb\r\n").repeated(50) << false;
}

void TestPageBodyView::showsThePageText()
{
    QFETCH(QString, previous);
    QFETCH(QString, text);
    QFETCH(bool, wrapsAnywhere);
    BodyBox body;
    showPageText(body.box(), previous);
    QCoreApplication::processEvents();
    showPageText(body.box(), text);
    QCOMPARE(body.box().toPlainText(), asTheBoxHoldsIt(text));
    QCOMPARE(body.box().lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(body.box().wordWrapMode(),
             wrapsAnywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    QCOMPARE(holdsUnbreakableRun(text), wrapsAnywhere);
}

void TestPageBodyView::wrapsALongRunAtTheBoxWidth()
{
    BodyBox body;
    QVERIFY(QTest::qWaitForWindowExposed(&body.box()));
    showPageText(body.box(), run(20000));
    QCoreApplication::processEvents();
    const QTextBlock block = body.box().document()->firstBlock();
    body.box().document()->documentLayout()->blockBoundingRect(block);
    const QTextLayout* const layout = block.layout();
    QVERIFY(layout->lineCount() > 1);
    const qreal width = body.box().viewport()->width();
    int shown = 0;
    for (int line = 0; line < layout->lineCount(); ++line) {
        QVERIFY(layout->lineAt(line).naturalTextWidth() <= width);
        shown += layout->lineAt(line).textLength();
    }
    QCOMPARE(shown, 20000);
    // Every line but the last is full: the run is broken where the width ends.
    const qreal x = layout->lineAt(0).naturalTextWidth();
    QVERIFY(x > width - 4 * body.box().fontMetrics().horizontalAdvance(QLatin1Char('x')));
}

void TestPageBodyView::keepsWordsWholeOnAnOrdinaryPage()
{
    BodyBox body;
    QVERIFY(QTest::qWaitForWindowExposed(&body.box()));
    const QString words = QStringLiteral("слово ").repeated(200);
    showPageText(body.box(), words);
    QCoreApplication::processEvents();
    const QTextBlock block = body.box().document()->firstBlock();
    body.box().document()->documentLayout()->blockBoundingRect(block);
    const QTextLayout* const layout = block.layout();
    QVERIFY(layout->lineCount() > 1);
    // Each line ends behind a blank: no word is broken.
    for (int line = 0; line + 1 < layout->lineCount(); ++line) {
        const QTextLine shown = layout->lineAt(line);
        QCOMPARE(words.at(shown.textStart() + shown.textLength() - 1), QLatin1Char(' '));
    }
}

void TestPageBodyView::givesShortLinesFewParagraphs_data()
{
    QTest::addColumn<QString>("line"); // each of the page's 2,000 lines
    QTest::addColumn<int>("mostParagraphs");
    QTest::newRow("empty lines") << QString() << 2000 / 32;
    QTest::newRow("lines of one letter") << QStringLiteral("a") << 2000 / 16;
    QTest::newRow("ordinary lines keep one each") << QStringLiteral("x").repeated(80) << 2001;
}

// A paragraph costs the box the same however little it holds: a page of line
// breaks alone must not cost it one for each.
void TestPageBodyView::givesShortLinesFewParagraphs()
{
    QFETCH(QString, line);
    QFETCH(int, mostParagraphs);
    BodyBox body;
    body.box().setLineWrapMode(QPlainTextEdit::NoWrap); // so that lines are counted, not rows
    const QString text = (line + QStringLiteral("\r\n")).repeated(2000);
    showPageText(body.box(), text);
    QVERIFY2(body.box().blockCount() <= mostParagraphs,
             qPrintable(QString::number(body.box().blockCount())));
    QCOMPARE(body.box().toPlainText(), asTheBoxHoldsIt(text));
    // Every line is shown on a line of its own.
    QTextBlock block = body.box().document()->firstBlock();
    int lines = 0;
    for (; block.isValid(); block = block.next()) {
        body.box().document()->documentLayout()->blockBoundingRect(block);
        lines += block.layout()->lineCount();
    }
    QCOMPARE(lines, 2001);
}

// A paragraph is laid out whole once any of it shows: a run of 16 MiB would
// cost seconds and a gigabyte.
void TestPageBodyView::showsAHugeRunInParagraphsAScreenCanHold()
{
    BodyBox body;
    const qsizetype most = longestShownParagraph;
    const QString text = QStringLiteral("<p>\r\n") + run(3 * most + 5) + QStringLiteral("\r\nend");
    showPageText(body.box(), text);
    QCOMPARE(body.box().blockCount(), 4); // the short lines share the paragraphs beside them
    QCOMPARE(body.box().toPlainText(), QStringLiteral("<p>\n") + run(most) + u'\n' + run(most) +
                                           u'\n' + run(most) + u'\n' + run(5) +
                                           QStringLiteral("\nend"));
}

QTEST_MAIN(TestPageBodyView)
#include "tst_pagebodyview.moc"
