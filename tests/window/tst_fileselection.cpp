// A selection in the file list made by the user analyses the selected page:
// once per mouse click on an item and once per key press that moves the
// selection. One made by the program analyses nothing.

#include "WindowTestSupport.h"

#include <QApplication>
#include <QSignalSpy>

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
    // Every page was renamed to its digital name and moved.
    for (int row = 0; row < 4; ++row) {
        const QString name = window.items()[row];
        QVERIFY2(name.endsWith(QStringLiteral(".htm")) && name.size() == 7, qPrintable(name));
        QVERIFY(!listed.source.exists(listed.items[row]));
        QCOMPARE(listed.destination.contents(name),
                 savedPage(name.toLatin1())); // each page's own name is its number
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

QTEST_MAIN(TestFileSelection)
#include "tst_fileselection.moc"
