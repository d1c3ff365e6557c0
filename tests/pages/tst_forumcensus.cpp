// Which forums a page names, and what a batch says when none of its pages is
// of the chosen forum.

#include "pages/ForumCensus.h"
#include "pages/ForumNumbers.h"

#include <QTest>

#include <optional>
#include <vector>

namespace {

using Numbers = std::vector<QByteArray>;

QByteArray marker(const QByteArray& number)
{
    return "/cgi-bin/forum/forum" + number + ".cgi";
}

// A page's analysis as the census sees it: "*" for a page of the chosen
// forum, otherwise the forum numbers the page carries, blank-separated.
PageAnalysis analysed(const QByteArray& forums)
{
    PageAnalysis analysis;
    if (forums != "*") {
        Numbers numbers;
        // Splitting an empty text yields one empty item, which is skipped here.
        for (const QByteArray& number : forums.split(' '))
            if (!number.isEmpty())
                numbers.push_back(number);
        // Assigned even when empty: a page that names no forum must differ from "*", where the
        // field is left untouched.
        analysis.otherForums = numbers;
    }
    return analysis;
}

} // namespace

class TestForumCensus : public QObject {
    Q_OBJECT

private slots:
    void forumNumbersOfAPage_data();
    void forumNumbersOfAPage();
    void lineAfterTheBatch_data();
    void lineAfterTheBatch();
};

void TestForumCensus::forumNumbersOfAPage_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Numbers>("numbers");

    QTest::newRow("none") << QByteArray("<html>a page of no forum</html>") << Numbers{};
    QTest::newRow("an empty text") << QByteArray() << Numbers{};
    // Met as 14, 3, 14, 200. Sorted as text, 14 and 200 would come before 3.
    QTest::newRow("several, each once, in numeric order")
        << "<a href=\"" + marker("14") + "?read=1\">" + marker("3") + " " + marker("14") +
               marker("200")
        << Numbers{"3", "14", "200"};
    // One number is the beginning of the other, so the digits have to be read up to .cgi and not
    // matched as a prefix.
    QTest::newRow("forum14.cgi and forum140.cgi are two forums")
        << marker("140") + marker("14") << Numbers{"14", "140"};
    QTest::newRow("forum140.cgi alone is no forum 14") << marker("140") << Numbers{"140"};
    QTest::newRow("a marker without .cgi")
        << QByteArray("/cgi-bin/forum/forum14.htm /cgi-bin/forum/forum15") << Numbers{};
    QTest::newRow("a marker without digits") << marker("") << Numbers{};
    QTest::newRow("digits only: a blank, a sign or a letter among them")
        << marker(" 14") + marker("+14") + marker("1a4") + marker("14 ") << Numbers{};
    QTest::newRow("the number at the text's end")
        << QByteArray("x /cgi-bin/forum/forum14") << Numbers{};
    QTest::newRow("the marker at the text's end") << "x " + marker("14") << Numbers{"14"};
    QTest::newRow("the marker at the text's start") << marker("7") + " x" << Numbers{"7"};
    QTest::newRow("the marker with case") << QByteArray("/CGI-BIN/forum/forum14.cgi") << Numbers{};
    // 014 comes first in the text but second in the result, and the two are not merged although
    // their values are equal.
    QTest::newRow("leading zeros make another marker")
        << marker("014") + marker("14") << Numbers{"14", "014"};
    // The first start is followed by a slash instead of digits. The search has to go on close
    // behind it, or the whole marker that follows would be missed.
    QTest::newRow("a marker's start twice over")
        << "/cgi-bin/forum/forum" + marker("7") << Numbers{"7"};
}

void TestForumCensus::forumNumbersOfAPage()
{
    QFETCH(QByteArray, text);
    QFETCH(Numbers, numbers);
    QCOMPARE(ForumNumbersIn(text), numbers);
}

void TestForumCensus::lineAfterTheBatch_data()
{
    // The forum is text as the user typed it, and each item of pages is the shorthand that
    // analysed() reads.
    QTest::addColumn<QString>("forum");
    QTest::addColumn<QList<QByteArray>>("pages");
    QTest::addColumn<QString>("line"); // empty for none

    const QString none9 = QStringLiteral("Ни одна страница не с форума 9; ");
    QTest::newRow("no page analysed") << QStringLiteral("9") << QList<QByteArray>{} << QString();
    // A single page of the chosen forum is enough to silence the line, wherever it stands in the
    // batch.
    QTest::newRow("one page of the forum among others")
        << QStringLiteral("9") << QList<QByteArray>{"14", "*", "3"} << QString();
    // Forum 14 is on all three pages and forum 3 on one, so the counts add up to 4 for 3 pages.
    QTest::newRow("most pages first, a page counted for each of its forums")
        << QStringLiteral("9") << QList<QByteArray>{"3 14", "14", "14"}
        << none9 + QStringLiteral("на страницах форум 14 (3), форум 3 (1)");
    // Both forums reach 2. Forum 5 was met first and stays first, so a tie is not broken by the
    // smaller number.
    QTest::newRow("forums of as many pages in the order they came")
        << QStringLiteral("9") << QList<QByteArray>{"5", "2", "2 5"}
        << none9 + QStringLiteral("на страницах форум 5 (2), форум 2 (2)");
    QTest::newRow("pages without forum numbers are left out of the forums")
        << QStringLiteral("9") << QList<QByteArray>{"", "14", ""}
        << none9 + QStringLiteral("на страницах форум 14 (1)");
    // Pages were analysed, so there is still a line, unlike for an empty batch; only its second
    // half changes.
    QTest::newRow("no forum numbers at all")
        << QStringLiteral("9") << QList<QByteArray>{"", ""}
        << none9 + QStringLiteral("номеров форумов на страницах нет");
    QTest::newRow("the forum number without the blanks typed around it")
        << QStringLiteral(" 9\t") << QList<QByteArray>{"14"}
        << none9 + QStringLiteral("на страницах форум 14 (1)");
}

void TestForumCensus::lineAfterTheBatch()
{
    QFETCH(QString, forum);
    QFETCH(QList<QByteArray>, pages);
    QFETCH(QString, line);

    // The census gathers over the whole batch, so the line is asked for after the last page is
    // counted.
    ForumCensus census(forum);
    for (const QByteArray& page : pages)
        census.count(analysed(page));
    const std::optional<QString> told = census.noPageOfTheForumLine();
    // An empty expected line stands for no value at all, so a census that returned an empty string
    // would fail here.
    QCOMPARE(told.has_value(), !line.isEmpty());
    if (told)
        QCOMPARE(*told, line);
}

QTEST_MAIN(TestForumCensus)
#include "tst_forumcensus.moc"
