// The handlers driven through the real window: filling the list, analysing
// every listed page, the index buttons, the folder boxes, and how boxes,
// error reports and the cursor behave on each way out.

#include "WindowTestSupport.h"
#include "folders/FolderIndex.h"
#include "platform/StartFolder.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QScopeGuard>
#include <QSysInfo>

#include <algorithm>
#include <memory>
#include <new>

using namespace std::chrono_literals;

namespace {

using Kind = ScriptedDialogs::Kind;

const QString noForumText = QStringLiteral("Для начала работы введите номер форума");
const QString noFolderText = QStringLiteral("Для начала работы укажите каталог с файлами");
const QString noArchiveText =
    QStringLiteral("Не выбран каталог, куда складывать файлы. Выбрать его сейчас?");
// An index by its heading's first bytes: "<h2>Форум " in Windows-1251.
const QByteArray oldIndex("<h2>\xD4\xEE\xF0\xF3\xEC 9, the old index");

// Three pages of the forum and one of another forum, saved under browser names.
struct SavedPages {
    TestFolder source;
    TestFolder destination;
    QMap<QString, QByteArray> pages{
        {QStringLiteral("topic-a.htm"), savedPage("101.htm")},
        {QStringLiteral("topic-b.html"), savedPage("102.htm")},
        {QStringLiteral("Topic-C.HTM"), savedPage("103.htm")},
        {QStringLiteral("elsewhere.htm"), savedPage("201.htm", "19")},
    };
    QMap<QString, QString> digitalNames{
        {QStringLiteral("topic-a.htm"), QStringLiteral("101.htm")},
        {QStringLiteral("topic-b.html"), QStringLiteral("102.htm")},
        {QStringLiteral("Topic-C.HTM"), QStringLiteral("103.htm")},
        {QStringLiteral("elsewhere.htm"), QStringLiteral("201.htm")},
    };

    SavedPages()
    {
        for (auto page = pages.cbegin(); page != pages.cend(); ++page)
            source.write(page.key(), page.value());
        source.write(QStringLiteral("notes.txt"), "not a page");
    }
    bool ofTheForum(const QString& name) const { return name != QStringLiteral("elsewhere.htm"); }
};

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QStringList filesIn(const TestFolder& folder)
{
    return sorted(QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot));
}

// A list item that runs out of memory when its text is changed, as showing a
// renamed item can when memory is short.
class ItemThatCannotBeRenamed final : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    void setData(int role, const QVariant& value) override
    {
        if (role == Qt::DisplayRole && value.toString() != text())
            throw std::bad_alloc();
        QListWidgetItem::setData(role, value);
    }
};

// Fills the list from the saved pages' folder and hands back its items.
QStringList fill(const WindowUnderTest& window, const SavedPages& saved)
{
    window.setFolders(saved.source.path(), saved.destination.path());
    window.click("Button1");
    return window.items();
}

} // namespace

class TestWindowHandlers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fillListsThePageFilesAndLogsTheCount();
    void newestBoxSendsARepeatToTheTrash_data();
    void newestBoxSendsARepeatToTheTrash();
    void fillAsksForWhatIsMissing_data();
    void fillAsksForWhatIsMissing();
    void analysisFilesEveryListedPage_data();
    void analysisFilesEveryListedPage();
    void aBatchOfNoPageOfTheForumTellsTheForumsOfItsPages_data();
    void aBatchOfNoPageOfTheForumTellsTheForumsOfItsPages();
    void analysisFirstNamesTheFilesOfInterruptedMoves_data();
    void analysisFirstNamesTheFilesOfInterruptedMoves();
    void aPageThatIsGoneEndsTheAnalysisWithTheErrorReport_data();
    void aPageThatIsGoneEndsTheAnalysisWithTheErrorReport();
    void theBatchLeavesTheListAtWhereItStopped_data();
    void theBatchLeavesTheListAtWhereItStopped();
    void aBatchOverAnEmptyListDoesNothing();
    void theBodyWrapsAPageAsItsTextAllows();
    void aMoveThatCannotHappenIsRefusedBeforeAnyPageIsTouched_data();
    void aMoveThatCannotHappenIsRefusedBeforeAnyPageIsTouched();
    void theBodyShowsThePageInItsCharset_data();
    void theBodyShowsThePageInItsCharset();
    void theBatchSummaryCountsTheFoldersMoved();
    void theBatchSummaryCountsWhatWasNotFiled_data();
    void theBatchSummaryCountsWhatWasNotFiled();
    void whatIsHeldBackCannotEndTheProgram_data();
    void whatIsHeldBackCannotEndTheProgram();
    void changingTheFolderBoxes_data();
    void changingTheFolderBoxes();
    void returnAndEnterPressTheFocusedButton_data();
    void returnAndEnterPressTheFocusedButton();
    void returnInTheSourceFolderBoxFillsTheList_data();
    void returnInTheSourceFolderBoxFillsTheList();
    void theLogIsSavedToAFile_data();
    void theLogIsSavedToAFile();
    void folderBrowser_data();
    void folderBrowser();
    void indexButtons_data();
    void indexButtons();
    void indexAsksBeforeReplacing_data();
    void indexAsksBeforeReplacing();
    void indexRefusesWhatIsNotAnIndex();
    void indexAsksForAFolder();
    void indexOfAnotherSenderDoesNothing();
    void indexOfAPageThatCannotBeReadGivesTheErrorReport();
};

void TestWindowHandlers::initTestCase()
{
    // The index's date is written in the system locale's short format: the
    // C locale's where there is one, en_US under Wine.
    QVERIFY(QLocale::system().name() == QStringLiteral("C") ||
            QLocale::system().name() == QStringLiteral("en_US"));
}

void TestWindowHandlers::fillListsThePageFilesAndLogsTheCount()
{
    const WindowUnderTest window;
    const SavedPages saved;
    saved.source.makeFolder(QStringLiteral("pictures.html"));
    const QStringList items = fill(window, saved);
    QCOMPARE(sorted(items), sorted(saved.pages.keys() << QStringLiteral("pictures.html")));
    QCOMPARE(window.logLines(),
             QStringList{composePath(saved.source.path(), QStringLiteral("*.htm? - нашли 5"))});
    QCOMPARE(window.status(), QStringLiteral("Найдено файлов: 5"));
    QVERIFY(window.dialogs().shown.empty());
    QVERIFY_NO_OVERRIDE_CURSOR();

    // A second fill replaces the list, and an empty folder empties it.
    const TestFolder empty;
    window.setFolders(empty.path(), saved.destination.path());
    window.click("Button1");
    QCOMPARE(window.items(), QStringList());
    QCOMPARE(window.logLines().last(),
             composePath(empty.path(), QStringLiteral("*.htm? - нашли 0")));
    QCOMPARE(window.status(), QStringLiteral("Найдено файлов: 0"));
}

void TestWindowHandlers::newestBoxSendsARepeatToTheTrash_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::newRow("ticked") << true;
    QTest::newRow("unticked") << false;
}

void TestWindowHandlers::newestBoxSendsARepeatToTheTrash()
{
    // The box is read when the analysis starts: ticked, a repeat of a page
    // the archive holds goes to the trash and leaves the list, and the undo
    // brings it back; unticked, it stays, as before.
    QFETCH(bool, ticked);
    if (QSysInfo::productType() == QLatin1String("windows"))
        QSKIP("the Recycle Bin is the user's own: the freedesktop trash is the test's");
    const TestFolder home;
    const QByteArray realDataHome = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", realDataHome); });
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const TestFolder source;
    const TestFolder archive;
    const QByteArray page = "<a href=\"/cgi-bin/forum/forum9.cgi\">x</a>"
                            "<!---end---><!--- 2296.htm --->";
    source.write(QStringLiteral("Тема.htm"), page);
    archive.write(QStringLiteral("2296.htm"), page);
    const WindowUnderTest window;
    window.setFolders(source.path(), archive.path());
    window.click("Button1");
    window.setChoices(false, true);
    window.find<QAbstractButton>("NewestCheckBox")->setChecked(ticked);
    window.click("Button2");

    const QString trashed = home.path(QStringLiteral("Trash/files/Тема.htm"));
    QCOMPARE(QFileInfo::exists(trashed), ticked);
    QCOMPARE(source.exists(QStringLiteral("Тема.htm")), !ticked);
    QCOMPARE(window.items(), ticked ? QStringList() : QStringList{QStringLiteral("Тема.htm")});
    QCOMPARE(window.logLines().contains(
                 QStringLiteral("повтор: в архиве тот же файл, копия — в корзину")),
             ticked);
    QCOMPARE(window.status(),
             ticked ? QStringLiteral("Проанализировано: 1, переименовано: 0, перемещено: 0, в "
                                     "корзину: 1, ошибок: 0")
                    : QStringLiteral("Проанализировано: 1, переименовано: 0, перемещено: 0, "
                                     "ошибок: 1"));
    if (!ticked)
        return;
    window.click("UndoButton");
    QCOMPARE(source.contents(QStringLiteral("Тема.htm")), page);
    QVERIFY(!QFileInfo::exists(trashed));
    QVERIFY(!QFileInfo::exists(home.path(QStringLiteral("Trash/info/Тема.htm.trashinfo"))));
}

void TestWindowHandlers::fillAsksForWhatIsMissing_data()
{
    QTest::addColumn<QString>("forum");
    QTest::addColumn<bool>("folderGiven");
    QTest::addColumn<QString>("folderText"); // when no folder is given
    QTest::addColumn<QString>("message");

    // Which texts count as missing is the core's rule; the window shows its answer.
    QTest::newRow("no forum number") << QString() << true << QString() << noForumText;
    QTest::newRow("a blank folder")
        << QStringLiteral("9") << false << QStringLiteral("  ") << noFolderText;
}

void TestWindowHandlers::fillAsksForWhatIsMissing()
{
    QFETCH(QString, forum);
    QFETCH(bool, folderGiven);
    QFETCH(QString, folderText);
    QFETCH(QString, message);

    const WindowUnderTest window;
    const SavedPages saved;
    const QStringList items = fill(window, saved);
    const QStringList log = window.logLines();

    window.find<QLineEdit>("forum_num")->setText(forum);
    window.find<TDirectoryEdit>("DirectoryEdit1")
        ->setText(folderGiven ? saved.source.path() : folderText);
    // Blanking the source folder has emptied the list already; the refused
    // fill must leave it so.
    if (!folderGiven)
        QCOMPARE(window.list()->count(), 0);
    const QStringList itemsBefore = window.items();
    window.click("Button1");

    QCOMPARE(window.dialogs().shown.size(), size_t(1));
    const ScriptedDialogs::Shown& box = window.dialogs().shown.front();
    QCOMPARE(box.kind, Kind::Message);
    QCOMPARE(box.text, message);
    QCOMPARE(box.cursor, int(Qt::ArrowCursor));
    QCOMPARE(box.cursorBeneath, int(Qt::WaitCursor));
    QCOMPARE(window.items(), itemsBefore); // the list stays as it was
    QCOMPARE(window.logLines(), log);      // and nothing is logged
    QCOMPARE(window.status(), QString());  // nor summed up
    QVERIFY_NO_OVERRIDE_CURSOR();
    if (folderGiven)
        QCOMPARE(window.items(), items);
}

void TestWindowHandlers::analysisFilesEveryListedPage_data()
{
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("move");

    QTest::newRow("rename and move") << true << true;
    QTest::newRow("rename only") << true << false;
    QTest::newRow("move only") << false << true;
    QTest::newRow("neither") << false << false;
}

void TestWindowHandlers::analysisFilesEveryListedPage()
{
    QFETCH(bool, rename);
    QFETCH(bool, move);

    const WindowUnderTest window;
    const SavedPages saved;
    const QStringList items = fill(window, saved);
    QCOMPARE(items.size(), 4);
    window.setChoices(rename, move);
    window.click("Button2");

    // One analysis per item, in list order, each logging its steps.
    QStringList expectedLog{composePath(saved.source.path(), QStringLiteral("*.htm? - нашли 4"))};
    // A batch that moves says first where to.
    if (move)
        expectedLog << QStringLiteral("Каталог архива: ") + saved.destination.path();
    QStringList expectedItems;
    QStringList expectedSource{QStringLiteral("notes.txt")};
    QStringList expectedDestination;
    for (const QString& item : items) {
        const QString name = saved.digitalNames[item];
        expectedLog << WindowUnderTest::separator << composePath(saved.source.path(), item)
                    << QStringLiteral("Номер страницы ") + name;
        if (!saved.ofTheForum(item)) {
            expectedLog << QStringLiteral("Не найден текст темы с форума на Вельтрани");
            expectedItems << item;
            expectedSource << item;
            continue;
        }
        if (rename)
            expectedLog << QStringLiteral("renaming ok");
        if (move)
            expectedLog << QStringLiteral("moving ok");
        if (!move) // a page moved away leaves the list
            expectedItems << (rename ? name : item);
        (move ? expectedDestination : expectedSource) << (move || rename ? name : item);
    }
    const QString summary = QStringLiteral("Проанализировано: 4, переименовано: %1, "
                                           "перемещено: %2, ошибок: 0")
                                .arg(rename ? 3 : 0)
                                .arg(move ? 3 : 0);
    // The summary ends the batch's lines.
    expectedLog << summary;
    QCOMPARE(window.logLines(), expectedLog);
    QCOMPARE(window.items(), expectedItems);
    QCOMPARE(filesIn(saved.source), sorted(expectedSource));
    QCOMPARE(filesIn(saved.destination), sorted(expectedDestination));
    for (const QString& item : items) {
        if (move && saved.ofTheForum(item))
            QCOMPARE(saved.destination.contents(saved.digitalNames[item]), saved.pages[item]);
    }

    QCOMPARE(window.status(), summary);

    // The body shows the last page; the last item ends selected, unless it
    // was moved away.
    QCOMPARE(window.body(), shownBody(saved.pages[items.last()]));
    const bool lastLeft = move && saved.ofTheForum(items.last());
    QCOMPARE(window.list()->selectedRow(), lastLeft ? -1 : expectedItems.size() - 1);
    QVERIFY(window.dialogs().shown.empty());
    QVERIFY_NO_OVERRIDE_CURSOR();
}

void TestWindowHandlers::aBatchOfNoPageOfTheForumTellsTheForumsOfItsPages_data()
{
    QTest::addColumn<QString>("forum");
    QTest::addColumn<QString>("line"); // after the last page's lines; empty for none

    QTest::newRow("the forum of three of the pages") << QStringLiteral("9") << QString();
    QTest::newRow("the forum of one of the pages, typed among blanks")
        << QStringLiteral(" 19 ") << QString();
    QTest::newRow("the forum of none of the pages")
        << QStringLiteral("14")
        << QStringLiteral(
               "Ни одна страница не с форума 14; на страницах форум 9 (3), форум 19 (1)");
}

void TestWindowHandlers::aBatchOfNoPageOfTheForumTellsTheForumsOfItsPages()
{
    QFETCH(QString, forum);
    QFETCH(QString, line);

    const WindowUnderTest window;
    const SavedPages saved;
    fill(window, saved);
    window.find<QLineEdit>("forum_num")->setText(forum);
    window.setChoices(false, false);
    window.click("Button2");

    QCOMPARE(window.analyses(), 4);
    const QStringList lines = window.logLines();
    QCOMPARE(lines.filter(QStringLiteral("Ни одна страница")),
             line.isEmpty() ? QStringList() : QStringList{line});
    if (!line.isEmpty()) // after the last page's lines, before the summary
        QCOMPARE(lines.mid(lines.size() - 2), (QStringList{line, window.status()}));
}

void TestWindowHandlers::analysisFirstNamesTheFilesOfInterruptedMoves_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("listed"); // whether the list holds the pages
    QTest::newRow("moving: the source and the archive") << true << true;
    QTest::newRow("not moving: the source only") << false << true;
    QTest::newRow("moving, no page listed: the source and the archive") << true << false;
}

// A move killed while it copied leaves its working copy in the archive, one
// killed while it claimed leaves the page under a hidden name at its source.
void TestWindowHandlers::analysisFirstNamesTheFilesOfInterruptedMoves()
{
    QFETCH(bool, move);
    QFETCH(bool, listed);
    const WindowUnderTest window;
    const SavedPages saved;
    fill(window, saved);
    if (!listed)
        window.list()->clear();
    saved.source.write(QStringLiteral(".moving-topic-d.htm-Zq81Lp"), "a claimed page");
    saved.destination.write(QStringLiteral(".moving-104.htm-a0B1c2"), "part of a page");
    saved.destination.write(QStringLiteral(".moving-105.htm-b0B1c2"), "a whole copy");
    saved.destination.makeFolder(QStringLiteral(".moving-103_files-c0B1c2"));
    saved.destination.write(QStringLiteral(".index.html-draft-1f0c93ab"), "an old index");
    window.setChoices(false, move);
    const int linesBefore = int(window.logLines().size());
    window.click("Button2");

    const QString left = QStringLiteral(".moving-* - файлы прерванного перемещения: ");
    QStringList expected;
    if (move && listed)
        expected << QStringLiteral("Каталог архива: ") + saved.destination.path();
    expected << saved.source.path(left) + QStringLiteral(".moving-topic-d.htm-Zq81Lp");
    if (move)
        expected << saved.destination.path(left) +
                        QStringLiteral(".moving-103_files-c0B1c2, .moving-104.htm-a0B1c2, "
                                       ".moving-105.htm-b0B1c2")
                 << saved.destination.path(QStringLiteral(".index.html-draft-*")) +
                        indexDraftsText + QStringLiteral(".index.html-draft-1f0c93ab");
    if (listed)
        expected << WindowUnderTest::separator;
    if (!listed) // nothing follows them
        QCOMPARE(window.logLines().mid(linesBefore), expected);
    QCOMPARE(window.logLines().mid(linesBefore, expected.size()), expected);
    QCOMPARE(window.analyses(), listed ? 4 : 0);
}

void TestWindowHandlers::aPageThatIsGoneEndsTheAnalysisWithTheErrorReport_data()
{
    QTest::addColumn<bool>("batch");

    QTest::newRow("in the batch") << true;
    QTest::newRow("clicked in the list") << false;
}

void TestWindowHandlers::aPageThatIsGoneEndsTheAnalysisWithTheErrorReport()
{
    QFETCH(bool, batch);

    const WindowUnderTest window;
    const SavedPages saved;
    const QStringList items = fill(window, saved);
    window.setChoices(true, true);
    const auto clickRow = [&](int row) {
        const QRect place = window.list()->visualItemRect(window.list()->item(row));
        mouseOn(window.list()->viewport(), QTest::MouseClick, place.center());
    };

    // The second page's file has gone since the list was filled.
    const QString gonePath = composePath(saved.source.path(), items[1]);
    QVERIFY(QFile::remove(gonePath));
    const QString firstBody = shownBody(saved.pages[items[0]]);
    if (batch) {
        window.click("Button2");
    } else {
        clickRow(0);
        QCOMPARE(window.body(), firstBody);
        clickRow(1);
    }

    // The first page was analysed, the second failed at once, no later one was touched.
    QCOMPARE(window.analyses(), 2);
    // The batch's list of what was not filed and its summary follow the page.
    const QStringList after =
        batch ? QStringList{QStringLiteral("Не перенесены (1):"),
                            QStringLiteral("  ") + items[1] +
                                QStringLiteral(": Cannot open file ") + gonePath,
                            window.status()}
              : QStringList();
    const QStringList expectedEnd = QStringList{WindowUnderTest::separator, gonePath} + after;
    QCOMPARE(window.logLines().mid(window.logLines().size() - expectedEnd.size()), expectedEnd);
    for (int row = 2; row < items.size(); ++row)
        QVERIFY2(saved.source.exists(items[row]), qPrintable(items[row]));
    QCOMPARE(window.dialogs().shown.size(), size_t(1));
    const ScriptedDialogs::Shown& report = window.dialogs().shown.front();
    QCOMPARE(report.kind, Kind::ErrorReport);
    QCOMPARE(report.text, QStringLiteral("Cannot open file ") + gonePath + QLatin1Char('.'));
    QCOMPARE(report.cursor, int(Qt::ArrowCursor));
    QCOMPARE(report.cursorBeneath, ScriptedDialogs::noCursor);
    // The window behind the report already shows what happened before it:
    // the log up to the failure and the last page that was loaded.
    QCOMPARE(report.log, window.log());
    QCOMPARE(report.body, firstBody);
    QCOMPARE(window.body(), firstBody);
    QCOMPARE(window.list()->selectedRow(), 1);
    if (batch) {
        const int filed = saved.ofTheForum(items[0]) ? 1 : 0;
        QCOMPARE(window.status(), QStringLiteral("Проанализировано: 2, переименовано: %1, "
                                                 "перемещено: %1, ошибок: 1")
                                      .arg(filed));
    }
    QVERIFY_NO_OVERRIDE_CURSOR();

    // The window goes on taking events.
    window.click("Button1");
    QCOMPARE(window.logLines().last(),
             composePath(saved.source.path(), QStringLiteral("*.htm? - нашли ")) +
                 QString::number(filesIn(saved.source).size() - 1));
}

void TestWindowHandlers::theBatchSummaryCountsTheFoldersMoved()
{
    const WindowUnderTest window;
    const SavedPages saved;
    // Two pages were saved with their pictures.
    for (const QString& folder :
         {QStringLiteral("topic-a_files"), QStringLiteral("Topic-C_files")}) {
        saved.source.makeFolder(folder);
        saved.source.write(folder + QStringLiteral("/pic.png"), "picture");
    }
    (void)fill(window, saved);
    window.setChoices(true, true);
    window.click("Button2");
    QCOMPARE(filesIn(saved.destination),
             (QStringList{QStringLiteral("101.htm"), QStringLiteral("102.htm"),
                          QStringLiteral("103.htm"), QStringLiteral("Topic-C_files"),
                          QStringLiteral("topic-a_files")}));
    QCOMPARE(window.status(), QStringLiteral("Проанализировано: 4, переименовано: 3, "
                                             "перемещено: 3 (с папками: 2), ошибок: 0"));
}

void TestWindowHandlers::theBatchLeavesTheListAtWhereItStopped_data()
{
    QTest::addColumn<int>("goneRow"); // -1 when every page is there
    QTest::newRow("ran to the end") << -1;
    QTest::newRow("stopped by a page that is gone") << 40;
}

void TestWindowHandlers::theBatchLeavesTheListAtWhereItStopped()
{
    QFETCH(int, goneRow);
    const WindowUnderTest window;
    const TestFolder source;
    for (int page = 0; page < 60; ++page)
        source.write(QStringLiteral("p%1.htm").arg(page), savedPage("1.htm"));
    window.setFolders(source.path(), source.path());
    window.click("Button1");
    const QStringList items = window.items();
    QCOMPARE(items.size(), 60);
    if (goneRow >= 0)
        QVERIFY(QFile::remove(source.path(items[goneRow])));

    window.click("Button2");
    const int stoppedAt = goneRow >= 0 ? goneRow : 59;
    FileListBox* const list = window.list();
    QCOMPARE(list->selectedRow(), stoppedAt);
    QCOMPARE(list->currentRow(), stoppedAt);
    QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(stoppedAt))));
    QVERIFY(list->hasAutoScroll());
}

void TestWindowHandlers::aBatchOverAnEmptyListDoesNothing()
{
    const WindowUnderTest window;
    window.find<QLineEdit>("forum_num")->clear(); // not checked by the batch
    window.click("Button2");
    QCOMPARE(window.log(), QString());
    QVERIFY(window.dialogs().shown.empty());
    QVERIFY_NO_OVERRIDE_CURSOR();
}

// A page with a long run without blanks would take the box minutes to wrap at
// word boundaries; the page after it wraps at words again.
void TestWindowHandlers::theBodyWrapsAPageAsItsTextAllows()
{
    const WindowUnderTest window;
    TestFolder source;
    const QByteArray minified = QByteArray(20000, 'x');
    source.write(QStringLiteral("a.htm"), "<html>" + minified + "</html>");
    source.write(QStringLiteral("b.htm"), "<html>ordinary words</html>");
    window.setFolders(source.path(), source.path());
    window.click("Button1");
    auto* const body = window.find<QPlainTextEdit>("BodyMemo");
    const QStringList items = window.items();
    QCOMPARE(items.size(), 2);

    for (int row = 0; row < 2; ++row) {
        window.list()->setCurrentRow(row);
        window.form().ListBox1Click();
        const bool isMinified = items[row] == QStringLiteral("a.htm");
        QCOMPARE(body->toPlainText().contains(QLatin1String(minified)), isMinified);
        QCOMPARE(body->wordWrapMode(), isMinified ? QTextOption::WrapAnywhere
                                                  : QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
}

void TestWindowHandlers::aMoveThatCannotHappenIsRefusedBeforeAnyPageIsTouched_data()
{
    QTest::addColumn<bool>("batch");
    // "<start>" leaves the box at its start text; "<dst>" is the archive folder.
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("answer");          // to the question, if one is asked
    QTest::addColumn<QString>("chosenFolder"); // in the browser; empty: cancelled
    QTest::addColumn<QList<int>>("boxes");     // the kinds of box shown, in order
    QTest::addColumn<bool>("filed");           // the filing went on

    const auto message = int(Kind::Message);
    const auto confirm = int(Kind::Confirm);
    const auto browser = int(Kind::ChooseFolder);
    const QString dst = QStringLiteral("<dst>");
    const QString missing = QStringLiteral("<dst>/nowhere");
    for (const bool batch : {true, false}) {
        const auto row = [batch](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", batch ? "the batch" : "a clicked page", name) << batch;
        };
        row("the start text, not asked to choose")
            << QStringLiteral("<start>") << false << dst << QList<int>{confirm} << false;
        row("the start text, the browser cancelled")
            << QStringLiteral("<start>") << true << QString() << QList<int>{confirm, browser}
            << false;
        row("the start text, a folder chosen")
            << QStringLiteral("<start>") << true << dst << QList<int>{confirm, browser} << true;
        // The start folder chosen in the browser is a choice made.
        row("the start text, the start folder chosen")
            << QStringLiteral("<start>") << true << QStringLiteral("<home>")
            << QList<int>{confirm, browser} << true;
        row("blank, not asked to choose")
            << QStringLiteral(" ") << false << dst << QList<int>{confirm} << false;
        row("a folder that is not there, not made")
            << missing << false << QString() << QList<int>{confirm} << false;
        row("a folder that is not there, made")
            << missing << true << QString() << QList<int>{confirm} << true;
        row("a file") << QStringLiteral("<dst>/file.htm") << true << QString()
                      << QList<int>{message} << false;
    }
}

// Nothing is renamed or moved until the user has chosen where pages go in
// this run; a folder chosen or made then goes on with the filing.
void TestWindowHandlers::aMoveThatCannotHappenIsRefusedBeforeAnyPageIsTouched()
{
    QFETCH(bool, batch);
    QFETCH(QString, destination);
    QFETCH(bool, answer);
    QFETCH(QString, chosenFolder);
    QFETCH(QList<int>, boxes);
    QFETCH(bool, filed);

    const SavedPages saved;
    // The start folder is the home folder, here one of the test's own.
    const TestFolder home;
    const QByteArray realHome = qgetenv("HOME");
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", realHome); });
    if (chosenFolder == QStringLiteral("<home>")) {
        if (startFolderText() != QDir::homePath())
            QSKIP("The start folder is not the home folder here");
        qputenv("HOME", home.path().toLocal8Bit());
        chosenFolder = home.path();
    }
    const WindowUnderTest window;
    const bool startText = destination == QStringLiteral("<start>");
    // The source alone, so that the archive box keeps its start text.
    window.find<TDirectoryEdit>("DirectoryEdit1")->setText(saved.source.path());
    window.click("Button1");
    const QStringList items = window.items();
    saved.destination.write(QStringLiteral("file.htm"), "not a folder");
    const auto placed = [&](QString text) {
        return text.replace(QStringLiteral("<dst>"), saved.destination.path());
    };
    if (!startText)
        window.find<TDirectoryEdit>("DirectoryEdit2")->setText(placed(destination));
    window.dialogs().confirmAnswers << answer;
    if (!chosenFolder.isEmpty())
        window.dialogs().folderAnswers << placed(chosenFolder);
    window.setChoices(true, true);
    const QStringList log = window.logLines();
    const QStringList sourceFiles = filesIn(saved.source);
    if (batch) {
        window.click("Button2");
    } else {
        window.list()->setCurrentRow(1);
        window.form().ListBox1Click();
    }

    QList<int> shown;
    for (const ScriptedDialogs::Shown& box : window.dialogs().shown)
        shown << int(box.kind);
    QCOMPARE(shown, boxes);
    const ScriptedDialogs::Shown& first = window.dialogs().shown.front();
    if (startText || destination == QStringLiteral(" "))
        QCOMPARE(first.text, noArchiveText);
    else
        QVERIFY2(first.text.contains(QDir::toNativeSeparators(placed(destination))),
                 qPrintable(first.text));
    if (boxes.contains(int(Kind::ChooseFolder)))
        QCOMPARE(window.dialogs().shown.back().text, QStringLiteral("Куда складывать файлы"));
    QVERIFY_NO_OVERRIDE_CURSOR();
    if (!filed) {
        QCOMPARE(filesIn(saved.source), sourceFiles);
        QCOMPARE(window.logLines(), log);
        QCOMPARE(window.items(), items);
        return;
    }
    const QString archive = placed(startText ? chosenFolder : destination);
    QVERIFY(QFileInfo(archive).isDir());
    QStringList inArchive = QDir(archive).entryList(QDir::Files);
    inArchive.removeOne(QStringLiteral("file.htm")); // there before
    QCOMPARE(inArchive, batch ? (QStringList{QStringLiteral("101.htm"), QStringLiteral("102.htm"),
                                             QStringLiteral("103.htm")})
                              : QStringList{saved.digitalNames[items[1]]});
}

void TestWindowHandlers::theBodyShowsThePageInItsCharset_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Windows-1251") << QByteArray("<html>\xf2\xe5\xec\xe0</html>")
                                  << QStringLiteral("<html>тема</html>");
    QTest::newRow("declared UTF-8")
        << QByteArray("<meta charset=utf-8><html>\xd1\x82\xd0\xb5\xd0\xbc\xd0\xb0</html>")
        << QStringLiteral("<meta charset=utf-8><html>тема</html>");
}

void TestWindowHandlers::theBodyShowsThePageInItsCharset()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, shown);
    const WindowUnderTest window;
    const TestFolder source;
    source.write(QStringLiteral("a.htm"), page);
    window.setFolders(source.path(), source.path());
    window.click("Button1");
    window.list()->setCurrentRow(0);
    window.form().ListBox1Click();
    QCOMPARE(window.body(), shown);
}

void TestWindowHandlers::theBatchSummaryCountsWhatWasNotFiled_data()
{
    QTest::addColumn<QString>("destination"); // "taken", "source"
    QTest::addColumn<QString>("lastLine");    // how each filed page's last line begins
    QTest::addColumn<int>("renamed");

    // Refused before the rename, so that the pages keep their saved names.
    QTest::newRow("other pages under the same names in the destination")
        << QStringLiteral("taken") << QStringLiteral("moving FAILED: в архиве уже есть 10") << 0;
    QTest::newRow("the source folder as destination")
        << QStringLiteral("source") << QStringLiteral("cannot rename : dir1 = dir2") << 3;
}

void TestWindowHandlers::theBatchSummaryCountsWhatWasNotFiled()
{
    QFETCH(QString, destination);
    QFETCH(QString, lastLine);
    QFETCH(int, renamed);

    const WindowUnderTest window;
    const SavedPages saved;
    fill(window, saved);
    if (destination == QStringLiteral("source"))
        window.find<TDirectoryEdit>("DirectoryEdit2")->setText(saved.source.path());
    for (const char* taken : {"101.htm", "102.htm", "103.htm"})
        saved.destination.write(QString::fromLatin1(taken), "another page");
    window.setChoices(true, true);
    window.click("Button2");
    const QStringList lines = window.logLines();
    QCOMPARE(std::count_if(lines.cbegin(), lines.cend(),
                           [&](const QString& line) { return line.startsWith(lastLine); }),
             3);
    QCOMPARE(window.status(), QStringLiteral("Проанализировано: 4, переименовано: %1, "
                                             "перемещено: 0, ошибок: 3")
                                  .arg(renamed));
    QCOMPARE(window.items().size(), 4); // no page moved, so every item stays
}

void TestWindowHandlers::whatIsHeldBackCannotEndTheProgram_data()
{
    QTest::addColumn<bool>("aPageIsGone");

    QTest::newRow("on the normal way out") << false;
    QTest::newRow("in the error path") << true;
}

void TestWindowHandlers::whatIsHeldBackCannotEndTheProgram()
{
    QFETCH(bool, aPageIsGone);

    const WindowUnderTest window;
    const SavedPages saved;
    const QStringList items = fill(window, saved);
    const int renamedRow = saved.ofTheForum(items[0]) ? 0 : 1;
    const int goneRow = renamedRow + 1;
    const std::unique_ptr<QListWidgetItem> replaced(window.list()->takeItem(renamedRow));
    window.list()->insertItem(
        renamedRow, std::make_unique<ItemThatCannotBeRenamed>(items[renamedRow]).release());
    const QString gonePath = saved.source.path(items[goneRow]);
    if (aPageIsGone)
        QVERIFY(QFile::remove(gonePath));
    window.setChoices(true, false);
    window.click("Button2");

    // The page was renamed on disk; showing its item's new name failed.
    QVERIFY(saved.source.exists(saved.digitalNames[items[renamedRow]]));
    QCOMPARE(window.items()[renamedRow], items[renamedRow]);
    QCOMPARE(window.dialogs().shown.size(), size_t(1));
    const ScriptedDialogs::Shown& report = window.dialogs().shown.front();
    QCOMPARE(report.kind, Kind::ErrorReport);
    QCOMPARE(report.text, aPageIsGone
                              ? QStringLiteral("Cannot open file ") + gonePath + QLatin1Char('.')
                              : QStringLiteral("std::bad_alloc."));
    // The log came out before the failure, and the report waited on it.
    QCOMPARE(window.analyses(), aPageIsGone ? goneRow + 1 : int(items.size()));
    QCOMPARE(report.log, window.log());
    QVERIFY_NO_OVERRIDE_CURSOR();

    // The window goes on taking events.
    window.click("Button1");
    QVERIFY(window.logLines().last().startsWith(saved.source.path()));
}

void TestWindowHandlers::changingTheFolderBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("emptiesTheList");

    QTest::newRow("typing in the source folder") << QStringLiteral("DirectoryEdit1") << true;
    QTest::newRow("typing in the destination folder") << QStringLiteral("DirectoryEdit2") << false;
    QTest::newRow("typing in the forum number") << QStringLiteral("forum_num") << false;
}

void TestWindowHandlers::changingTheFolderBoxes()
{
    QFETCH(QString, box);
    QFETCH(bool, emptiesTheList);

    const WindowUnderTest window;
    const SavedPages saved;
    const QStringList items = fill(window, saved);
    const QString log = window.log();
    QWidget* target = window.find<QWidget>(box.toLatin1().constData());
    if (auto* const folderBox = qobject_cast<TDirectoryEdit*>(target))
        target = folderBox->lineEdit();
    QTest::keyClick(target, Qt::Key_X);
    QCOMPARE(window.items(), emptiesTheList ? QStringList() : items);
    QCOMPARE(window.log(), log);
}

void TestWindowHandlers::returnAndEnterPressTheFocusedButton_data()
{
    QTest::addColumn<QString>("button"); // a folder box: its browse button
    QTest::addColumn<int>("key");

    for (const char* const button :
         {"Button1", "Button2", "Button3", "Button4", "DirectoryEdit1"}) {
        QTest::addRow("Return on %s", button) << QString::fromLatin1(button) << int(Qt::Key_Return);
        QTest::addRow("Enter on %s", button) << QString::fromLatin1(button) << int(Qt::Key_Enter);
    }
}

void TestWindowHandlers::returnAndEnterPressTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);

    const WindowUnderTest window;
    const SavedPages saved;
    fill(window, saved);
    window.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.form()));
    QWidget* target = window.find<QWidget>(button.toLatin1().constData());
    if (auto* const folderBox = qobject_cast<TDirectoryEdit*>(target))
        target = folderBox->browseButton();
    target->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);
    const int linesBefore = int(window.logLines().size());
    QTest::keyClick(target, Qt::Key(key));

    if (button == QStringLiteral("Button1")) {
        QCOMPARE(window.logLines().size(), linesBefore + 1);
    } else if (button == QStringLiteral("Button2")) {
        QCOMPARE(window.analyses(), 4);
    } else if (button == QStringLiteral("DirectoryEdit1")) {
        QCOMPARE(window.dialogs().shown.size(), size_t(1));
        QCOMPARE(window.dialogs().shown.front().kind, Kind::ChooseFolder);
    } else {
        const TestFolder& indexed =
            button == QStringLiteral("Button3") ? saved.source : saved.destination;
        QVERIFY(indexed.exists(QStringLiteral("index.html")));
    }
}

void TestWindowHandlers::returnInTheSourceFolderBoxFillsTheList_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("fills");

    QTest::newRow("Return in the source folder box")
        << QStringLiteral("DirectoryEdit1") << int(Qt::Key_Return) << true;
    QTest::newRow("Enter in the source folder box")
        << QStringLiteral("DirectoryEdit1") << int(Qt::Key_Enter) << true;
    QTest::newRow("Return in the archive folder box")
        << QStringLiteral("DirectoryEdit2") << int(Qt::Key_Return) << false;
}

void TestWindowHandlers::returnInTheSourceFolderBoxFillsTheList()
{
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(bool, fills);

    const WindowUnderTest window;
    const SavedPages saved;
    // Typed with "/", which Windows takes too: the box shows the system's
    // own separators before the fill logs the folder.
    const auto typedWithSlashes = [](const QString& path) {
        return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    };
    window.setFolders(typedWithSlashes(saved.source.path()),
                      typedWithSlashes(saved.destination.path()));
    QLineEdit* const edit = window.find<TDirectoryEdit>(box.toLatin1().constData())->lineEdit();
    // The folder's last character typed, so that the box has a step to undo.
    const QString typed = edit->text();
    const QString shown = QDir::toNativeSeparators(typed);
    edit->setText(typed.chopped(1));
    edit->setFocus();
    QTest::keyClicks(edit, typed.right(1));
    QTest::keyClick(edit, Qt::Key(key));

    QCOMPARE(edit->text(), shown);
    QCOMPARE(window.items().size(), fills ? 4 : 0);
    QCOMPARE(window.logLines(),
             fills ? QStringList{composePath(shown, QStringLiteral("*.htm? - нашли 4"))}
                   : QStringList());
    // A text already in the system's separators is left as it was.
    if (shown == typed)
        QVERIFY(edit->isUndoAvailable());
    QVERIFY(window.dialogs().shown.empty());
    QVERIFY_NO_OVERRIDE_CURSOR();
}

void TestWindowHandlers::theLogIsSavedToAFile_data()
{
    QTest::addColumn<QString>("answer"); // a name in the archive folder; empty cancels
    QTest::addColumn<bool>("saved");

    QTest::newRow("saved") << QStringLiteral("лог.txt") << true;
    QTest::newRow("saved over an older file") << QStringLiteral("old.txt") << true;
    QTest::newRow("cancelled") << QString() << false;
    QTest::newRow("into a folder that is not there") << QStringLiteral("missing/лог.txt") << false;
}

void TestWindowHandlers::theLogIsSavedToAFile()
{
    QFETCH(QString, answer);
    QFETCH(bool, saved);

    const WindowUnderTest window;
    const SavedPages pages;
    fill(window, pages);
    window.click("Button2");
    pages.destination.write(QStringLiteral("old.txt"), QByteArray(100000, 'x'));
    const QString path = answer.isEmpty() ? QString() : pages.destination.path(answer);
    if (!path.isEmpty())
        window.dialogs().saveFileAnswers.enqueue(path);

    auto* const log = window.find<LogView>("LogMemo");
    const std::unique_ptr<QMenu> menu = log->createContextMenu();
    const QList<QAction*> actions = menu->actions();
    const auto entry = std::find_if(actions.cbegin(), actions.cend(), [](const QAction* action) {
        return action->text() == QStringLiteral("Сохранить лог в файл…");
    });
    QVERIFY(entry != actions.cend());
    (*entry)->trigger();

    QVERIFY(!window.dialogs().shown.empty());
    const ScriptedDialogs::Shown& box = window.dialogs().shown.front();
    QCOMPARE(box.kind, Kind::ChooseSaveFile);
    QCOMPARE(box.text, QStringLiteral("Сохранить лог в файл"));
    QCOMPARE(box.cursor, int(Qt::ArrowCursor));
    if (saved) {
        QCOMPARE(window.dialogs().shown.size(), size_t(1));
        QCOMPARE(TestFolder::read(path), systemTextFileBytes(window.log()));
        QVERIFY(window.log().contains(QStringLiteral("Номер страницы 101.htm")));
    } else if (!path.isEmpty()) {
        // A file that cannot be written is told, with the reason.
        QCOMPARE(window.dialogs().shown.size(), size_t(2));
        const ScriptedDialogs::Shown& failure = window.dialogs().shown.back();
        QCOMPARE(failure.kind, Kind::Message);
        const QString start = QStringLiteral("Не удалось сохранить лог в файл ") +
                              QDir::toNativeSeparators(path) + QStringLiteral(": ");
        QVERIFY2(failure.text.startsWith(start) && failure.text.size() > start.size(),
                 qPrintable(failure.text));
    } else {
        QCOMPARE(window.dialogs().shown.size(), size_t(1));
    }
    if (!saved) {
        QCOMPARE(filesIn(pages.destination), QStringList{QStringLiteral("old.txt")});
        QCOMPARE(pages.destination.contents(QStringLiteral("old.txt")), QByteArray(100000, 'x'));
    }
    QVERIFY_NO_OVERRIDE_CURSOR();
}

void TestWindowHandlers::folderBrowser_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("byKeyboard");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("caption");

    const QString from = QStringLiteral("Откуда брать файлы");
    const QString to = QStringLiteral("Куда складывать файлы");
    QTest::newRow("source folder chosen")
        << QStringLiteral("DirectoryEdit1") << false << true << from;
    QTest::newRow("source folder chosen with Alt+Down")
        << QStringLiteral("DirectoryEdit1") << true << true << from;
    QTest::newRow("source folder browser cancelled")
        << QStringLiteral("DirectoryEdit1") << false << false << from;
    QTest::newRow("destination folder chosen")
        << QStringLiteral("DirectoryEdit2") << false << true << to;
}

void TestWindowHandlers::folderBrowser()
{
    QFETCH(QString, box);
    QFETCH(bool, byKeyboard);
    QFETCH(bool, chosen);
    QFETCH(QString, caption);

    const WindowUnderTest window;
    const SavedPages saved;
    const QStringList items = fill(window, saved);
    auto* const folderBox = window.find<TDirectoryEdit>(box.toLatin1().constData());
    const QString before = folderBox->text();
    const TestFolder other;
    // Qt's browser answers with "/" on every system.
    const QString answer = QString(other.path()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString shown = QString(answer).replace(QLatin1Char('/'), QDir::separator());
    if (chosen)
        window.dialogs().folderAnswers.enqueue(answer);

    if (byKeyboard)
        QTest::keyClick(folderBox->lineEdit(), Qt::Key_Down, Qt::AltModifier);
    else
        QTest::mouseClick(folderBox->browseButton(), Qt::LeftButton);

    QCOMPARE(window.dialogs().shown.size(), size_t(1));
    const ScriptedDialogs::Shown& browser = window.dialogs().shown.front();
    QCOMPARE(browser.kind, Kind::ChooseFolder);
    QCOMPARE(browser.text, caption);
    QCOMPARE(browser.start, before); // it opens at the box's folder
    QCOMPARE(browser.cursor, int(Qt::ArrowCursor));
    QCOMPARE(folderBox->text(), chosen ? shown : before);
    const bool emptied = chosen && box == QStringLiteral("DirectoryEdit1");
    QCOMPARE(window.items(), emptied ? QStringList() : items);
    QVERIFY_NO_OVERRIDE_CURSOR();
}

void TestWindowHandlers::indexButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("ofTheSource");
    QTest::addColumn<bool>("byTitles");

    QTest::newRow("the upper button indexes the source folder by base names")
        << QStringLiteral("Button3") << true << false;
    QTest::newRow("the lower button indexes the destination folder by titles")
        << QStringLiteral("Button4") << false << true;
}

void TestWindowHandlers::indexButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, ofTheSource);
    QFETCH(bool, byTitles);

    const WindowUnderTest window(std::make_unique<TestClock>(0ms, QDate(2031, 3, 9)));
    const TestFolder source;
    const TestFolder destination;
    const TestFolder& indexed = ofTheSource ? source : destination;
    const TestFolder& other = ofTheSource ? destination : source;
    for (const TestFolder* const folder : {&source, &destination})
        folder->write(QStringLiteral("12345.htm"),
                      savedPage("12345.htm", "9", QStringLiteral("Тема")));
    window.setFolders(source.path(), destination.path());
    window.find<QLineEdit>("forum_num")->setText(QStringLiteral("7"));
    window.click(button.toLatin1().constData());

    QVERIFY(!other.exists(QStringLiteral("index.html")));
    const QByteArray index = indexed.contents(QStringLiteral("index.html"));
    const QByteArray heading = encodeCp1251WithReferences(
        QStringLiteral("<h2>Форум 7 на Вельтрани. Сохраненные сообщения</h2><font size=-1>"
                       "Обновлено ") +
        QLocale::system().toString(QDate(2031, 3, 9), QLocale::ShortFormat) +
        QStringLiteral("</font><br>\r\n<meta charset=\"windows-1251\">\r\n"));
    const QByteArray link =
        "<a href=\"12345.htm\">" +
        (byTitles ? encodeCp1251WithReferences(QStringLiteral("Тема")) : QByteArray("12345")) +
        "</a><br>\r\n";
    QCOMPARE(index, heading + link);
    QCOMPARE(window.logLines(),
             QStringList{composePath(indexed.path(),
                                     QStringLiteral("index.html - создан индекс 1 файлов"))});
    QCOMPARE(window.status(), QStringLiteral("Создан индекс ") +
                                  composePath(indexed.path(), QStringLiteral("index.html")) +
                                  QStringLiteral(", файлов: 1"));
    QVERIFY(window.dialogs().shown.empty());
    QVERIFY_NO_OVERRIDE_CURSOR();
}

void TestWindowHandlers::indexAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("answer");

    QTest::newRow("yes replaces it") << true;
    QTest::newRow("no keeps it") << false;
}

void TestWindowHandlers::indexAsksBeforeReplacing()
{
    QFETCH(bool, answer);

    const WindowUnderTest window;
    const TestFolder source;
    source.write(QStringLiteral("index.html"), oldIndex);
    source.write(QStringLiteral("12345.htm"), savedPage("12345.htm"));
    window.setFolders(source.path(), source.path());
    window.dialogs().confirmAnswers.enqueue(answer);
    window.click("Button3");

    QCOMPARE(window.dialogs().shown.size(), size_t(1));
    const ScriptedDialogs::Shown& box = window.dialogs().shown.front();
    QCOMPARE(box.kind, Kind::Confirm);
    QCOMPARE(box.text, QStringLiteral("Индексный файл уже существует. Продолжать все равно?"));
    QCOMPARE(box.cursor, int(Qt::ArrowCursor));
    QCOMPARE(box.cursorBeneath, int(Qt::WaitCursor));
    const QByteArray index = source.contents(QStringLiteral("index.html"));
    if (answer) {
        QVERIFY(index.endsWith("<a href=\"12345.htm\">12345</a><br>\r\n"));
        QCOMPARE(window.logLines(),
                 QStringList{composePath(source.path(),
                                         QStringLiteral("index.html - создан индекс 1 файлов"))});
    } else {
        QCOMPARE(index, oldIndex);
        QCOMPARE(window.log(), QString());
        QCOMPARE(window.status(), QString());
    }
    QVERIFY_NO_OVERRIDE_CURSOR();
}

// A page saved as index.html is never offered for replacing.
void TestWindowHandlers::indexRefusesWhatIsNotAnIndex()
{
    const WindowUnderTest window;
    const TestFolder source;
    const QByteArray page = savedPage("12345.htm");
    source.write(QStringLiteral("index.html"), page);
    source.write(QStringLiteral("12345.htm"), page);
    window.setFolders(source.path(), source.path());
    window.click("Button3");

    QCOMPARE(window.dialogs().shown.size(), size_t(1));
    const ScriptedDialogs::Shown& box = window.dialogs().shown.front();
    QCOMPARE(box.kind, Kind::Message);
    QCOMPARE(box.text, QStringLiteral("Файл index.html в этом каталоге не является индексом"));
    QCOMPARE(source.contents(QStringLiteral("index.html")), page);
    QCOMPARE(window.log(), QString());
    QVERIFY_NO_OVERRIDE_CURSOR();
}

void TestWindowHandlers::indexAsksForAFolder()
{
    const WindowUnderTest window;
    const TestFolder other;
    window.setFolders(QStringLiteral(" \t "), other.path());
    window.click("Button3");
    QCOMPARE(window.dialogs().shown.size(), size_t(1));
    QCOMPARE(window.dialogs().shown.front().kind, Kind::Message);
    QCOMPARE(window.dialogs().shown.front().text, noFolderText);
    QCOMPARE(window.log(), QString());
    QVERIFY(!other.exists(QStringLiteral("index.html")));
    QVERIFY_NO_OVERRIDE_CURSOR();
}

void TestWindowHandlers::indexOfAnotherSenderDoesNothing()
{
    const WindowUnderTest window;
    const TestFolder source;
    window.setFolders(source.path(), source.path());
    window.form().Button3Click(window.find<QObject>("Button1"));
    window.form().Button3Click(nullptr);
    QCOMPARE(window.log(), QString());
    QVERIFY(window.dialogs().shown.empty());
    QVERIFY(!source.exists(QStringLiteral("index.html")));
    QVERIFY_NO_OVERRIDE_CURSOR();
}

void TestWindowHandlers::indexOfAPageThatCannotBeReadGivesTheErrorReport()
{
    const WindowUnderTest window;
    const TestFolder destination;
    destination.makeFolder(QStringLiteral("pictures.html"));
    window.setFolders(QDir::homePath(), destination.path());
    window.click("Button4");
    QCOMPARE(window.dialogs().shown.size(), size_t(1));
    QCOMPARE(window.dialogs().shown.front().kind, Kind::ErrorReport);
    QCOMPARE(window.dialogs().shown.front().text,
             QStringLiteral("Cannot open file ") +
                 destination.path(QStringLiteral("pictures.html")) + QStringLiteral("."));
    QCOMPARE(window.log(), QString());
    QCOMPARE(window.status(), QStringLiteral("Индекс не создан"));
    QVERIFY(!destination.exists(QStringLiteral("index.html")));
    QVERIFY_NO_OVERRIDE_CURSOR();
}

QTEST_MAIN(TestWindowHandlers)
#include "tst_windowhandlers.moc"
