// A selection in the file list made by the user analyses the selected page:
// once per mouse click on an item and once per key press that moves the
// selection. One made by the program analyses nothing.

#include "WindowTestSupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QToolTip>

#include <vector>

namespace {

// Four saved pages of the forum, listed in the window.
struct ListedPages {
    TestFolder source;
    TestFolder destination;
    QStringList items;

    explicit ListedPages(const WindowUnderTest& window)
    {
        for (int page = 1; page <= 4; ++page)
            source.write(QStringLiteral("page-%1.htm").arg(page),
                         savedPage(QByteArray::number(100 + page) + ".htm"));
        window.setFolders(source.path(), destination.path());
        window.click("Button1");
        items = window.items();
    }
    QString pathOf(int row) const { return composePath(source.path(), items[row]); }
};

QPoint centreOf(const FileListBox* list, int row)
{
    return list->visualItemRect(list->item(row)).center();
}

} // namespace

class TestFileSelection : public QObject {
    Q_OBJECT

private slots:
    void mouse_data();
    void mouse();
    void keyboard_data();
    void keyboard();
    void arrowKeysFileEachNewlySelectedPage();
    void tabbingIntoTheListThenDownAnalysesTheFirstItem();
    void programSelectionAnalysesNothing();
    void theBatchAnalysesEachItemOnce();
    void takingItemsOutIsNoSelection_data();
    void takingItemsOutIsNoSelection();
    void aClickedPageMovedAwayLeavesTheList();
    void aClickedPageThatStaysKeepsItsItem();
    void aNameTooLongForTheListShowsWholeInItsTooltip();
};

void TestFileSelection::mouse_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("selectedBefore"); // -1: none
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("analysedRow"); // -1: no analysis

    QTest::newRow("click on an item") << QStringLiteral("click") << -1 << 2 << 2;
    QTest::newRow("click on the selected item") << QStringLiteral("click") << 1 << 1 << 1;
    QTest::newRow("click on another item") << QStringLiteral("click") << 1 << 3 << 3;
    QTest::newRow("double click is one click") << QStringLiteral("double") << -1 << 2 << 2;
    QTest::newRow("control click keeps the item selected")
        << QStringLiteral("control") << 1 << 1 << 1;
    QTest::newRow("drag ends the click where it is released")
        << QStringLiteral("drag") << -1 << 0 << 2;
    QTest::newRow("right click selects nothing") << QStringLiteral("right") << 1 << 3 << -1;
    QTest::newRow("click below the items") << QStringLiteral("below") << 1 << 0 << -1;
}

void TestFileSelection::mouse()
{
    QFETCH(QString, gesture);
    QFETCH(int, selectedBefore);
    QFETCH(int, row);
    QFETCH(int, analysedRow);

    const WindowUnderTest window;
    const ListedPages listed(window);
    FileListBox* const list = window.list();
    QWidget* const area = list->viewport();
    if (selectedBefore >= 0)
        list->setCurrentRow(selectedBefore);
    QCOMPARE(window.analyses(), 0);

    if (gesture == QStringLiteral("click")) {
        mouseOn(area, QTest::MouseClick, centreOf(list, row));
    } else if (gesture == QStringLiteral("double")) {
        mouseOn(area, QTest::MouseDClick, centreOf(list, row));
    } else if (gesture == QStringLiteral("control")) {
        mouseOn(area, QTest::MouseClick, centreOf(list, row), Qt::LeftButton, Qt::ControlModifier);
    } else if (gesture == QStringLiteral("drag")) {
        mouseOn(area, QTest::MousePress, centreOf(list, row));
        mouseOn(area, QTest::MouseMove, centreOf(list, 1));
        mouseOn(area, QTest::MouseMove, centreOf(list, 2));
        mouseOn(area, QTest::MouseRelease, centreOf(list, 2));
    } else if (gesture == QStringLiteral("right")) {
        mouseOn(area, QTest::MouseClick, centreOf(list, row), Qt::RightButton);
    } else if (gesture == QStringLiteral("below")) {
        mouseOn(area, QTest::MouseClick, QPoint(5, area->height() - 3));
    }

    const QStringList expected =
        analysedRow < 0 ? QStringList() : QStringList{listed.pathOf(analysedRow)};
    QCOMPARE(analysedPaths(window), expected);
    QCOMPARE(list->selectedRow(), analysedRow < 0 ? selectedBefore : analysedRow);
    if (analysedRow >= 0)
        QCOMPARE(window.body(), shownBody(listed.source.contents(listed.items[analysedRow])));
    QVERIFY(window.dialogs().shown.empty());
    QVERIFY_NO_OVERRIDE_CURSOR();
}

void TestFileSelection::keyboard_data()
{
    QTest::addColumn<int>("selectedBefore");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("analysedRow"); // -1: no analysis

    QTest::newRow("down") << 1 << int(Qt::Key_Down) << 2;
    QTest::newRow("down with nothing selected selects the first item")
        << -1 << int(Qt::Key_Down) << 0;
    QTest::newRow("up with nothing selected moves nothing") << -1 << int(Qt::Key_Up) << -1;
    QTest::newRow("up") << 1 << int(Qt::Key_Up) << 0;
    QTest::newRow("end") << 1 << int(Qt::Key_End) << 3;
    QTest::newRow("home") << 2 << int(Qt::Key_Home) << 0;
    QTest::newRow("up at the top moves nothing") << 0 << int(Qt::Key_Up) << -1;
    QTest::newRow("down at the bottom moves nothing") << 3 << int(Qt::Key_Down) << -1;
    QTest::newRow("space on the selected item moves nothing") << 1 << int(Qt::Key_Space) << -1;
    QTest::newRow("the first letter of the next item") << 1 << int(Qt::Key_P) << 2;
    QTest::newRow("a letter that names no other item moves nothing") << 1 << int(Qt::Key_Z) << -1;
}

void TestFileSelection::keyboard()
{
    QFETCH(int, selectedBefore);
    QFETCH(int, key);
    QFETCH(int, analysedRow);

    const WindowUnderTest window;
    const ListedPages listed(window);
    FileListBox* const list = window.list();
    if (selectedBefore >= 0)
        list->setCurrentRow(selectedBefore);
    else // the first item current but not selected, as the list takes the focus
        list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(list, Qt::Key(key));

    const QStringList expected =
        analysedRow < 0 ? QStringList() : QStringList{listed.pathOf(analysedRow)};
    QCOMPARE(analysedPaths(window), expected);
    QCOMPARE(list->selectedRow(), analysedRow < 0 ? selectedBefore : analysedRow);
}

void TestFileSelection::arrowKeysFileEachNewlySelectedPage()
{
    const WindowUnderTest window;
    const ListedPages listed(window);
    window.setChoices(true, true);
    FileListBox* const list = window.list();
    mouseOn(list->viewport(), QTest::MouseClick, centreOf(list, 0));
    for (int press = 0; press < 3; ++press)
        QTest::keyClick(list, Qt::Key_Down);

    QStringList expectedPaths;
    for (int row = 0; row < 4; ++row)
        expectedPaths << listed.pathOf(row);
    QCOMPARE(analysedPaths(window), expectedPaths);
    // Every page was renamed to its digital name and moved, and left the list:
    // each Down went on with the page that took the place of the one before.
    QCOMPARE(window.items(), QStringList());
    for (int row = 0; row < 4; ++row) {
        const QString name = QStringLiteral("%1.htm").arg(101 + row);
        QVERIFY(!listed.source.exists(listed.items[row]));
        QCOMPARE(listed.destination.contents(name), savedPage(name.toLatin1()));
    }
    QCOMPARE(window.logLines().count(QStringLiteral("renaming ok")), 4);
    QCOMPARE(window.logLines().count(QStringLiteral("moving ok")), 4);
    QVERIFY(window.dialogs().shown.empty());
}

void TestFileSelection::tabbingIntoTheListThenDownAnalysesTheFirstItem()
{
    const WindowUnderTest window;
    const ListedPages listed(window);
    window.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.form()));
    FileListBox* const list = window.list();
    window.find<TDirectoryEdit>("DirectoryEdit1")->browseButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), list);
    QCOMPARE(list->selectedRow(), -1);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(analysedPaths(window), QStringList{listed.pathOf(0)});
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(analysedPaths(window), (QStringList{listed.pathOf(0), listed.pathOf(1)}));
}

void TestFileSelection::programSelectionAnalysesNothing()
{
    const WindowUnderTest window;
    const ListedPages listed(window);
    FileListBox* const list = window.list();
    const QSignalSpy userSelections(list, &FileListBox::selectionMadeByUser);

    list->setCurrentRow(2);
    list->setCurrentItem(list->item(0));
    list->item(3)->setSelected(true);
    list->clearSelection();
    list->setCurrentRow(1);
    list->item(1)->setText(QStringLiteral("renamed.htm"));
    window.find<TDirectoryEdit>("DirectoryEdit1")->setText(listed.source.path()); // same text
    window.click("Button1"); // refills the list from the program

    QCOMPARE(userSelections.count(), 0);
    QCOMPARE(window.analyses(), 0);
}

void TestFileSelection::theBatchAnalysesEachItemOnce()
{
    const WindowUnderTest window;
    const ListedPages listed(window);
    const QSignalSpy userSelections(window.list(), &FileListBox::selectionMadeByUser);
    window.click("Button2");
    QCOMPARE(userSelections.count(), 0);
    QStringList expectedPaths;
    for (int row = 0; row < listed.items.size(); ++row)
        expectedPaths << listed.pathOf(row);
    QCOMPARE(analysedPaths(window), expectedPaths);
}

void TestFileSelection::takingItemsOutIsNoSelection_data()
{
    QTest::addColumn<int>("selectedBefore"); // -1: none
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("itemsAfter"); // of "abcde", one letter an item
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<int>("currentAfter");

    // One row goes as Qt takes an item out, several by building the list again.
    QTest::newRow("no row") << 2 << QList<int>{} << "abcde" << 2 << 2;
    QTest::newRow("the selected row") << 2 << QList<int>{2} << "abde" << -1 << 2;
    QTest::newRow("the last row, selected") << 4 << QList<int>{4} << "abcd" << -1 << 3;
    QTest::newRow("a row before the selected") << 3 << QList<int>{1} << "acde" << 2 << 2;
    QTest::newRow("a row after the selected") << 1 << QList<int>{3} << "abce" << 1 << 1;
    QTest::newRow("a row, nothing selected") << -1 << QList<int>{0} << "bcde" << -1 << -1;
    QTest::newRow("rows about the selected") << 2 << QList<int>{0, 4} << "bcd" << 1 << 1;
    QTest::newRow("rows with the selected") << 2 << QList<int>{0, 2, 3} << "be" << -1 << 1;
    QTest::newRow("the last rows, the selected among them")
        << 3 << QList<int>{3, 4} << "abc" << -1 << 2;
    QTest::newRow("rows, nothing selected") << -1 << QList<int>{1, 2} << "ade" << -1 << -1;
    QTest::newRow("every row") << 1 << QList<int>{0, 1, 2, 3, 4} << "" << -1 << -1;
}

void TestFileSelection::takingItemsOutIsNoSelection()
{
    QFETCH(int, selectedBefore);
    QFETCH(QList<int>, rows);
    QFETCH(QString, itemsAfter);
    QFETCH(int, selectedAfter);
    QFETCH(int, currentAfter);

    FileListBox list;
    for (const QChar letter : QStringLiteral("abcde"))
        list.addItem(QString(letter));
    if (selectedBefore >= 0)
        list.setCurrentRow(selectedBefore);
    const QSignalSpy userSelections(&list, &FileListBox::selectionMadeByUser);
    list.takeOutRows(std::vector<int>(rows.cbegin(), rows.cend()));

    QString items;
    for (int row = 0; row < list.count(); ++row)
        items += list.item(row)->text();
    QCOMPARE(items, itemsAfter);
    QCOMPARE(list.selectedRow(), selectedAfter);
    QCOMPARE(list.currentRow(), currentAfter);
    QCOMPARE(list.selectedItems().size(), selectedAfter < 0 ? 0 : 1);
    QCOMPARE(userSelections.count(), 0);
}

void TestFileSelection::aClickedPageMovedAwayLeavesTheList()
{
    const WindowUnderTest window;
    const ListedPages listed(window);
    window.setChoices(true, true);
    FileListBox* const list = window.list();
    const QSignalSpy userSelections(list, &FileListBox::selectionMadeByUser);
    const QByteArray page = listed.source.contents(listed.items[1]);
    mouseOn(list->viewport(), QTest::MouseClick, centreOf(list, 1));

    QCOMPARE(listed.destination.contents(QStringLiteral("102.htm")), page);
    QCOMPARE(window.items(), (QStringList{listed.items[0], listed.items[2], listed.items[3]}));
    QCOMPARE(window.status(),
             QStringLiteral("Файл перемещён в каталог; в списке осталось файлов: 3"));
    // The body keeps the page just filed, as the log ends with it; no item
    // stands for it, so none is selected and nothing else was analysed.
    QCOMPARE(window.body(), shownBody(page));
    QCOMPARE(list->selectedRow(), -1);
    QCOMPARE(userSelections.count(), 1);
    QCOMPARE(analysedPaths(window), QStringList{listed.pathOf(1)});

    // Down goes on with the page that took its place.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(analysedPaths(window), (QStringList{listed.pathOf(1), listed.pathOf(2)}));
    QCOMPARE(window.items(), (QStringList{listed.items[0], listed.items[3]}));
    QCOMPARE(window.status(),
             QStringLiteral("Файл перемещён в каталог; в списке осталось файлов: 2"));
    QVERIFY(window.dialogs().shown.empty());
}

void TestFileSelection::aClickedPageThatStaysKeepsItsItem()
{
    const WindowUnderTest window;
    const ListedPages listed(window);
    const QString found = window.status();
    listed.destination.write(QStringLiteral("102.htm"), "another page");
    window.setChoices(true, true);
    FileListBox* const list = window.list();
    mouseOn(list->viewport(), QTest::MouseClick, centreOf(list, 1));

    QCOMPARE(window.logLines().mid(window.logLines().size() - 2),
             (QStringList{QStringLiteral("moving FAILED: в архиве уже есть 102.htm, другой файл"),
                          QStringLiteral("имя файла оставлено прежним")}));
    QCOMPARE(window.items(), listed.items);
    QCOMPARE(list->selectedRow(), 1);
    QCOMPARE(window.status(), found);
}

void TestFileSelection::aNameTooLongForTheListShowsWholeInItsTooltip()
{
    const QString longName =
        QStringLiteral("Сохранённая тема о том, как сохранить страницу целиком (копия 2).htm");
    FileListBox list;
    list.addItems({QStringLiteral("101.htm"), longName});
    list.resize(list.fontMetrics().horizontalAdvance(longName) / 2, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // Asks for the tooltip over an item, as hovering does, once none shows.
    const auto askOver = [&list](int row) {
        const QPoint at = list.visualItemRect(list.item(row)).center();
        QHelpEvent ask(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &ask);
    };
    askOver(1);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), longName);
    askOver(0); // shown whole, it needs none
    QTRY_VERIFY(!QToolTip::isVisible());

    list.resize(list.fontMetrics().horizontalAdvance(longName) * 2, 200);
    QTRY_VERIFY(list.viewport()->width() > list.fontMetrics().horizontalAdvance(longName));
    askOver(1); // a tooltip shows at once, or not at all
    QVERIFY(!QToolTip::isVisible());
}

QTEST_MAIN(TestFileSelection)
#include "tst_fileselection.moc"
