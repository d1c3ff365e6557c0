// The indexes a run wrote stay true, driven through the real window: each
// later filing and undo that changes their folder writes them again, of the
// same kind; another program's file at the name is never replaced, and the
// log says the index is out of date.

#include "WindowTestSupport.h"
#include "platform/Cp1251.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// The files the index links to, as its hrefs name them.
QStringList linkedFiles(const TestFolder& folder)
{
    const QString index = decodeCp1251(folder.contents(QStringLiteral("index.html")));
    QStringList linked;
    const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    for (auto match = href.globalMatch(index); match.hasNext();)
        linked << QUrl::fromPercentEncoding(match.next().captured(1).toLatin1());
    linked.sort();
    return linked;
}

QStringList pagesIn(const TestFolder& folder)
{
    QStringList pages = QDir(folder.path()).entryList({QStringLiteral("*.htm")}, QDir::Files);
    pages.sort();
    return pages;
}

struct IndexedFolders {
    TestFolder source;
    TestFolder archive;

    explicit IndexedFolders(const WindowUnderTest& window)
    {
        for (int page = 1; page <= 3; ++page)
            source.write(QStringLiteral("Тема %1.htm").arg(page),
                         savedPage(QByteArray::number(100 + page) + ".htm"));
        window.setFolders(source.path(), archive.path());
        window.find<QLineEdit>("forum_num")->setText(QStringLiteral("9"));
        window.click("Button1");
    }
};

} // namespace

class TestIndexTrue : public QObject {
    Q_OBJECT

private slots:
    void theArchivesIndexFollowsFilingsAndUndos();
    void theSourcesIndexFollowsRenames();
    void anotherProgramsFileIsNeverReplaced();
};

void TestIndexTrue::theArchivesIndexFollowsFilingsAndUndos()
{
    const WindowUnderTest window;
    const IndexedFolders folders(window);
    window.click("Button4"); // the archive's index, of titles, still empty
    QCOMPARE(linkedFiles(folders.archive), QStringList());

    window.setChoices(true, true);
    window.click("Button2");
    QCOMPARE(linkedFiles(folders.archive), pagesIn(folders.archive));
    QCOMPARE(pagesIn(folders.archive).size(), 3);
    // Titles, as the lower button writes them.
    QVERIFY(decodeCp1251(folders.archive.contents(QStringLiteral("index.html")))
                .contains(QStringLiteral(">Тема</a>")));
    // Its line comes before the batch's summary, which ends the batch.
    const QStringList lines = window.logLines();
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList{FolderIndexPath(folders.archive.path()) +
                              QStringLiteral(" - создан индекс 3 файлов"),
                          window.status()}));

    window.click("UndoButton");
    QCOMPARE(pagesIn(folders.archive), QStringList());
    QCOMPARE(linkedFiles(folders.archive), QStringList());
    QVERIFY(window.dialogs().shown.empty());
}

void TestIndexTrue::theSourcesIndexFollowsRenames()
{
    const WindowUnderTest window;
    const IndexedFolders folders(window);
    window.click("Button3"); // the source's index, of names
    QCOMPARE(linkedFiles(folders.source), pagesIn(folders.source));

    window.setChoices(true, false);
    window.click("Button2");
    QCOMPARE(pagesIn(folders.source),
             (QStringList{QStringLiteral("101.htm"), QStringLiteral("102.htm"),
                          QStringLiteral("103.htm")}));
    QCOMPARE(linkedFiles(folders.source), pagesIn(folders.source));
    // Base names, as the upper button writes them; no index of the archive
    // was written, so none is.
    QVERIFY(decodeCp1251(folders.source.contents(QStringLiteral("index.html")))
                .contains(QStringLiteral(">101</a>")));
    QVERIFY(!folders.archive.exists(QStringLiteral("index.html")));
}

void TestIndexTrue::anotherProgramsFileIsNeverReplaced()
{
    const WindowUnderTest window;
    const IndexedFolders folders(window);
    window.click("Button4");
    // Another program saves its page as the archive's index.html.
    folders.archive.write(QStringLiteral("index.html"), "<html>another program's page</html>");
    window.setChoices(true, true);
    window.click("Button2");
    QCOMPARE(folders.archive.contents(QStringLiteral("index.html")),
             QByteArray("<html>another program's page</html>"));
    QVERIFY(window.logLines().contains(
        QStringLiteral("Индекс ") + FolderIndexPath(folders.archive.path()) +
        QStringLiteral(" устарел: на его месте теперь файл другой программы")));
}

QTEST_MAIN(TestIndexTrue)
#include "tst_indextrue.moc"
