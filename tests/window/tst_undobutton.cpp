// "Вернуть как было" in the status bar, driven through the real window: it
// puts the last filing back and the list shows the old names, it is reached
// by keyboard and screen reader, and it stops on Cancel like other long work.

#include "WindowTestSupport.h"
#include "window/UndoButton.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

QString accessibleText(QWidget* widget, QAccessible::Text kind)
{
    QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(widget);
    return face == nullptr ? QString() : face->text(kind);
}

QStringList filesIn(const TestFolder& folder)
{
    QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// Pages saved under browser names, one of another forum, listed in the window.
struct ListedPages {
    TestFolder source;
    TestFolder archive;
    QMap<QString, QByteArray> pages;
    QStringList listed;

    ListedPages(const WindowUnderTest& window, int count)
    {
        for (int at = 1; at <= count; ++at)
            pages.insert(QStringLiteral("Тема %1 - Форум.htm").arg(at, 2, 10, QLatin1Char('0')),
                         savedPage(QByteArray::number(100 + at) + ".htm", "9",
                                   QStringLiteral("Тема %1").arg(at)));
        pages.insert(QStringLiteral("elsewhere.htm"), savedPage("201.htm", "19"));
        for (auto page = pages.cbegin(); page != pages.cend(); ++page)
            source.write(page.key(), page.value());
        window.setFolders(source.path(), archive.path());
        window.find<QLineEdit>("forum_num")->setText(QStringLiteral("9"));
        window.click("Button1");
        listed = window.items();
    }
    // Every page under its saved name with its saved bytes, and nothing else.
    void verifyAllBack() const
    {
        QCOMPARE(filesIn(source), sorted(pages.keys()));
        for (auto page = pages.cbegin(); page != pages.cend(); ++page)
            QCOMPARE(source.contents(page.key()), page.value());
        QCOMPARE(filesIn(archive), QStringList());
    }
    static QStringList sorted(QStringList names)
    {
        names.sort();
        return names;
    }
};

QPushButton* undoButton(const WindowUnderTest& window)
{
    return window.find<QPushButton>("UndoButton");
}

const QString lifetime = QStringLiteral("Возвраты помнятся, пока программа открыта");

// The tooltip while the next step puts back so many files, with so many
// steps after it.
QString stepTip(const QString& what, int files, int after = 0)
{
    return undoToolTip(files) + QStringLiteral(": ") + what +
           (after > 0 ? QStringLiteral("; после него шагов: %1").arg(after) : QString()) +
           QLatin1Char('\n') + lifetime;
}

const QString nothingTip = QStringLiteral("Возвращать нечего\n") + lifetime;

void clickItem(const WindowUnderTest& window, const QString& item)
{
    const int row = int(window.items().indexOf(item));
    QVERIFY2(row >= 0, qPrintable(item));
    mouseOn(window.list()->viewport(), QTest::MouseClick,
            window.list()->visualItemRect(window.list()->item(row)).center());
}

} // namespace

class TestUndoButton : public QObject {
    Q_OBJECT

private slots:
    void countsFilesInRussian_data();
    void countsFilesInRussian();
    void putsTheBatchBack_data();
    void putsTheBatchBack();
    void theListAfterwardsLeavesOutTheProgramsOwnIndex();
    void keyboardAndScreenReaderReachIt();
    void everyFilingIsAStepPutBackLastFirst();
    void keepsWhatWasFiledBeforeAnErrorReport();
    void cancelStopsAfterThePageAtHand();
};

void TestUndoButton::countsFilesInRussian_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("tip");
    const auto row = [](int files, const char* tip) {
        QTest::addRow("%d", files) << files << QString::fromUtf8(tip);
    };
    row(0, "Возвращать нечего");
    row(1, "Вернуть 1 файл на старые места");
    row(2, "Вернуть 2 файла на старые места");
    row(4, "Вернуть 4 файла на старые места");
    row(5, "Вернуть 5 файлов на старые места");
    row(11, "Вернуть 11 файлов на старые места");
    row(12, "Вернуть 12 файлов на старые места");
    row(14, "Вернуть 14 файлов на старые места");
    row(21, "Вернуть 21 файл на старые места");
    row(22, "Вернуть 22 файла на старые места");
    row(29, "Вернуть 29 файлов на старые места");
    row(111, "Вернуть 111 файлов на старые места");
    row(112, "Вернуть 112 файлов на старые места");
    row(1001, "Вернуть 1001 файл на старые места");
}

void TestUndoButton::countsFilesInRussian()
{
    QFETCH(int, files);
    QFETCH(QString, tip);
    QCOMPARE(undoToolTip(files), tip);
}

void TestUndoButton::putsTheBatchBack_data()
{
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("editOne"); // the second page is edited where it was filed
    QTest::newRow("renamed") << true << false << false;
    QTest::newRow("moved") << false << true << false;
    QTest::newRow("renamed and moved") << true << true << false;
    QTest::newRow("renamed and moved, one edited since") << true << true << true;
}

void TestUndoButton::putsTheBatchBack()
{
    QFETCH(bool, rename);
    QFETCH(bool, move);
    QFETCH(bool, editOne);
    const WindowUnderTest window;
    const ListedPages listed(window, 3);
    QPushButton* const button = undoButton(window);
    QCOMPARE(button->text(), QStringLiteral("Вернуть как было"));
    QVERIFY(!button->isEnabled());
    window.setChoices(rename, move);
    window.click("Button2");
    QVERIFY(button->isEnabled());
    QCOMPARE(button->toolTip(), stepTip(QStringLiteral("анализ"), 3));

    const QString saved = QStringLiteral("Тема 02 - Форум.htm");
    const QString filed = composePath(move ? listed.archive.path() : listed.source.path(),
                                      rename ? QStringLiteral("102.htm") : saved);
    if (editOne)
        testfiles::writeFile(filed, "edited since");
    window.click("UndoButton");

    QVERIFY(!button->isEnabled());
    QCOMPARE(button->toolTip(), nothingTip);
    QVERIFY(window.dialogs().shown.empty());
    const QStringList lines = window.logLines();
    const auto returned = std::count_if(lines.cbegin(), lines.cend(), [](const QString& line) {
        return line.startsWith(QStringLiteral("возвращено: "));
    });
    QCOMPARE(returned, editOne ? 2 : 3);
    if (!editOne) {
        listed.verifyAllBack();
        QCOMPARE(window.items(), listed.listed);
        QCOMPARE(window.status(), QStringLiteral("Возврат: возвращено: 3, осталось на месте: 0"));
        return;
    }
    QVERIFY(lines.contains(QStringLiteral("не возвращено: ") + filed +
                           QStringLiteral(": страница изменилась после переноса")));
    QCOMPARE(window.status(), QStringLiteral("Возврат: возвращено: 2, осталось на месте: 1"));
    QCOMPARE(TestFolder::read(filed), QByteArray("edited since"));
    QVERIFY(!listed.source.exists(saved));
    // The list shows the source folder as it stands: the edited page, renamed
    // and moved, has left it.
    QStringList expected = listed.listed;
    expected.removeOne(saved);
    QCOMPARE(window.items(), expected);
}

// The list is filled again from the folder after an undo, as the fill lists it.
void TestUndoButton::theListAfterwardsLeavesOutTheProgramsOwnIndex()
{
    const WindowUnderTest window;
    const ListedPages listed(window, 2);
    // "<h2>Форум " in Windows-1251 begins the program's own index.
    listed.source.write(QStringLiteral("index.html"), "<h2>\xD4\xEE\xF0\xF3\xEC 9, an index");
    window.click("Button1");
    QCOMPARE(window.logLines().last(),
             composePath(listed.source.path(),
                         QStringLiteral("*.htm? - нашли 3 (свой index.html не в списке)")));
    QCOMPARE(window.items(), listed.listed);
    window.setChoices(true, false);
    window.click("Button2");
    QVERIFY(window.items() != listed.listed);
    window.click("UndoButton");

    QCOMPARE(window.items(), listed.listed);
}

void TestUndoButton::keyboardAndScreenReaderReachIt()
{
    const WindowUnderTest window;
    window.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.form()));
    const ListedPages listed(window, 2);
    QPushButton* const button = undoButton(window);
    QCOMPARE(accessibleText(button, QAccessible::Name), QStringLiteral("Вернуть как было"));
    QCOMPARE(accessibleText(button, QAccessible::Description), nothingTip);
    auto* const last = window.find<QWidget>("WatchCheckBox"); // the last of the page
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != button); // disabled, so passed over

    window.setChoices(true, true);
    window.click("Button2");
    QCOMPARE(accessibleText(button, QAccessible::Description),
             stepTip(QStringLiteral("анализ"), 2));
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button);

    // Ctrl+Z from the list, where the focus stays after a batch.
    window.list()->setFocus(Qt::TabFocusReason);
    // A shortcut presses the button as a click does, a moment later.
    QTest::keyClick(window.form().windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!button->isEnabled());
    listed.verifyAllBack();
}

// Each filing of the run is a step of its own, put back the last first: a
// batch, then pages filed one by one by clicks and by the arrow keys.
void TestUndoButton::everyFilingIsAStepPutBackLastFirst()
{
    const WindowUnderTest window;
    const ListedPages listed(window, 4);
    window.setChoices(true, false);
    window.click("Button2");
    QCOMPARE(undoButton(window)->toolTip(), stepTip(QStringLiteral("анализ"), 4));
    // A batch that renames nothing, every page being renamed already, is no step.
    window.click("Button2");
    QCOMPARE(undoButton(window)->toolTip(), stepTip(QStringLiteral("анализ"), 4));

    // Two pages moved by a click and by the Down key: two steps more.
    window.setChoices(true, true);
    clickItem(window, QStringLiteral("101.htm"));
    QTRY_VERIFY(listed.archive.exists(QStringLiteral("101.htm")));
    QCOMPARE(undoButton(window)->toolTip(), stepTip(QStringLiteral("файл 101.htm"), 1, 1));
    // With the filed page gone from the list, Down selects the first item.
    window.list()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.list(), Qt::Key_Down);
    QTRY_VERIFY(listed.archive.exists(QStringLiteral("102.htm")));
    QCOMPARE(undoButton(window)->toolTip(), stepTip(QStringLiteral("файл 102.htm"), 1, 2));

    // Each press puts one step back, the last first.
    window.click("UndoButton");
    QCOMPARE(filesIn(listed.archive), QStringList{QStringLiteral("101.htm")});
    QVERIFY(listed.source.exists(QStringLiteral("102.htm")));
    QCOMPARE(undoButton(window)->toolTip(), stepTip(QStringLiteral("файл 101.htm"), 1, 1));
    window.click("UndoButton");
    QCOMPARE(filesIn(listed.archive), QStringList());
    // They went back to the names they had when they were moved; the batch's
    // renames stay until its own step.
    QCOMPARE(filesIn(listed.source),
             (QStringList{QStringLiteral("101.htm"), QStringLiteral("102.htm"),
                          QStringLiteral("103.htm"), QStringLiteral("104.htm"),
                          QStringLiteral("elsewhere.htm")}));
    QCOMPARE(undoButton(window)->toolTip(), stepTip(QStringLiteral("анализ"), 4));
    window.click("UndoButton");
    listed.verifyAllBack();
    QVERIFY(!undoButton(window)->isEnabled());
    QCOMPARE(undoButton(window)->toolTip(), nothingTip);
}

void TestUndoButton::keepsWhatWasFiledBeforeAnErrorReport()
{
    const WindowUnderTest window;
    const ListedPages listed(window, 2);
    // The last page is gone by the time the batch reaches it.
    QCOMPARE(listed.listed.size(), 3);
    QVERIFY(QFile::remove(listed.source.path(listed.listed.at(2))));
    window.setChoices(true, true);
    window.click("Button2");
    QCOMPARE(window.dialogs().shown.size(), 1U);
    QCOMPARE(window.dialogs().shown.front().kind, ScriptedDialogs::Kind::ErrorReport);
    QCOMPARE(undoButton(window)->toolTip(), stepTip(QStringLiteral("анализ"), 1));

    window.click("UndoButton");
    QCOMPARE(filesIn(listed.source), (QStringList{listed.listed.at(0), listed.listed.at(1)}));
    QCOMPARE(filesIn(listed.archive), QStringList());
}

void TestUndoButton::cancelStopsAfterThePageAtHand()
{
    const WindowUnderTest window(std::make_unique<TestClock>(200ms));
    const int count = 20;
    const ListedPages listed(window, count);
    window.setChoices(true, true);
    window.click("Button2");
    QCOMPARE(filesIn(listed.source), QStringList{QStringLiteral("elsewhere.htm")});

    int stoppedAt = 0;
    QString label;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* const box = window.form().findChild<QProgressDialog*>();
        if (box == nullptr || stoppedAt > 0 || box->value() < 5)
            return;
        stoppedAt = box->value();
        label = box->labelText();
        QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
    });
    watcher.start();
    window.click("UndoButton");
    watcher.stop();

    QVERIFY(stoppedAt > 0 && stoppedAt < count);
    // The last filed goes back first, so the box names the page at hand from the end.
    QCOMPARE(label, QStringLiteral("Возврат: ") + listed.archive.path(QStringLiteral("%1.htm").arg(
                                                      100 + count - stoppedAt + 1)));
    QCOMPARE(window.logLines().last(),
             QStringLiteral("Возврат остановлен после файла %1 из %2").arg(stoppedAt).arg(count));
    QCOMPARE(window.status(), QStringLiteral("Возврат остановлен после файла %1 из %2; "
                                             "возвращено: %1, осталось на месте: 0")
                                  .arg(stoppedAt)
                                  .arg(count));
    QCOMPARE(filesIn(listed.archive).size(), count - stoppedAt);
    QCOMPARE(undoButton(window)->toolTip(), stepTip(QStringLiteral("анализ"), count - stoppedAt));
    QCOMPARE(window.form().findChild<QProgressDialog*>(), nullptr);
    QVERIFY_NO_OVERRIDE_CURSOR();

    window.click("UndoButton");
    listed.verifyAllBack();
    QCOMPARE(window.items(), listed.listed);
}

QTEST_MAIN(TestUndoButton)
#include "tst_undobutton.moc"
