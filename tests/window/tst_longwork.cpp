// Long work in sight: once "Анализ" or an index has run for about half a
// second, a progress box shows how far it is, the window shows what is
// done twice a second, and Cancel or closing the window
// stops the work after the file at hand. The test clock makes the work look
// long: it moves on by a step each time it is read.

#include "SecondVolume.h"
#include "WindowTestSupport.h"
#include "window/ApplicationTitle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Pages of the forum, each with its own digital name, listed in the window.
struct ListedPages {
    TestFolder source;
    TestFolder destination;
    QStringList items;
    int count;

    // The destination under volume, the temporary folder's by default.
    ListedPages(const WindowUnderTest& window, int pages, const QString& volume = {})
        : destination(volume), count(pages)
    {
        for (int page = 0; page < pages; ++page)
            source.write(QStringLiteral("page-%1.htm").arg(page, 2, 10, QLatin1Char('0')),
                         savedPage(QByteArray::number(100 + page) + ".htm", "9",
                                   QStringLiteral("Тема %1").arg(page)));
        window.setFolders(source.path(), destination.path());
        window.click("Button1");
        items = window.items();
    }
    QString pathOf(int row) const { return source.path(items[row]); }
    // The digital name of the page listed in a row: "page-07.htm" holds "107.htm".
    QString digitalNameOf(int row) const
    {
        return QStringLiteral("%1.htm").arg(100 + items[row].mid(5, 2).toInt());
    }
};

// What the window and the progress box show each time events are processed
// while the work runs.
struct Moment {
    std::chrono::milliseconds at{}; // on the test clock
    bool boxShown = false;
    bool boxHasTheKeyboard = false;
    QString label;
    QString count; // the bar's "N из M"
    int done = 0;
    int analysesShown = 0;
    QString body;
    int selectedRow = -1;
    bool selectionInSight = false;
};

// Looks at the window whenever events are processed, and lets a test act then.
class Watcher {
public:
    using Act = std::function<void(const Moment& moment, QProgressDialog& box)>;

    Watcher(const WindowUnderTest& window, Act act = {}) : m_window(window), m_act(std::move(act))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }

    std::vector<Moment> moments;

private:
    void look()
    {
        auto* const box = m_window.form().findChild<QProgressDialog*>();
        if (box == nullptr)
            return;
        FileListBox* const list = m_window.list();
        Moment moment;
        moment.at = m_window.clock().elapsed();
        moment.boxShown = box->isVisible();
        moment.boxHasTheKeyboard = QApplication::activeWindow() == box;
        moment.label = box->labelText();
        moment.count = box->findChild<QProgressBar*>()->text();
        moment.done = box->value();
        moment.analysesShown = m_window.analyses();
        moment.body = m_window.body();
        moment.selectedRow = list->selectedRow();
        moment.selectionInSight =
            moment.selectedRow >= 0 &&
            list->viewport()->rect().contains(list->visualItemRect(list->item(moment.selectedRow)));
        moments.push_back(moment);
        if (m_act)
            m_act(moment, *box);
    }

    const WindowUnderTest& m_window;
    Act m_act;
    QTimer m_timer;
};

std::unique_ptr<TestClock> steppingClock(std::chrono::milliseconds step)
{
    return std::make_unique<TestClock>(step);
}

// How a user closes the window while the work runs.
enum class Closing {
    ByTheProgram,     // close() called from code
    TheWindowsButton, // the title bar's close, or the window manager's
    TheBoxsButton,    // Alt+F4 while the box has the keyboard
};

void closeAsTheUserDoes(Closing closing, QWidget& form, QProgressDialog& box)
{
    switch (closing) {
    case Closing::ByTheProgram:
        form.close();
        break;
    case Closing::TheWindowsButton:
        // As the window system hands it over, not as close() does.
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
            form.windowHandle());
        break;
    case Closing::TheBoxsButton:
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
            box.windowHandle());
        break;
    }
}

// Notes, by the test clock, when the progress box first shows and when it is
// first painted.
class BoxPaintWatcher : public QObject {
public:
    explicit BoxPaintWatcher(const TestClock& clock) : m_clock(clock)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    std::optional<std::chrono::milliseconds> shown;
    std::optional<std::chrono::milliseconds> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (qobject_cast<QProgressDialog*>(watched) != nullptr) {
            if (event->type() == QEvent::Show && !shown)
                shown = m_clock.elapsed();
            if (event->type() == QEvent::Paint && !painted)
                painted = m_clock.elapsed();
        }
        return false;
    }

private:
    const TestClock& m_clock;
};

} // namespace

class TestLongWork : public QObject {
    Q_OBJECT

private slots:
    void shortWorkShowsNoBox();
    void theBatchShowsWhatIsDone();
    void theWindowIsBroughtUpToDateTwiceASecond();
    void noOtherHandlerStartsWhileTheBatchRuns();
    void cancelStopsTheBatchAfterTheFileAtHand_data();
    void cancelStopsTheBatchAfterTheFileAtHand();
    void cancelStopsTheIndexBeforeItIsWritten();
    void theBoxIsPaintedAsItOpensAndItsTitleFits();
    void aBoxTheWindowSystemNeverShowsDoesNotHoldUpTheWork();
    void closingTheWindowStopsTheWorkAfterTheFileAtHand_data();
    void closingTheWindowStopsTheWorkAfterTheFileAtHand();
    void closingTheWindowStopsTheIndexBeforeItIsWritten();
    void anErrorReportStillEndsTheBatch_data();
    void anErrorReportStillEndsTheBatch();
};

void TestLongWork::shortWorkShowsNoBox()
{
    // Time stands still: the work never runs half a second.
    const WindowUnderTest window;
    const ListedPages listed(window, 30);
    const Watcher watcher(window);
    window.click("Button2");
    window.click("Button4");
    QVERIFY(watcher.moments.empty());
    QCOMPARE(window.analyses(), 30);
    QVERIFY(listed.destination.exists(QStringLiteral("index.html")));
    QCOMPARE(window.form().findChild<QProgressDialog*>(), nullptr);
}

void TestLongWork::theBatchShowsWhatIsDone()
{
    const WindowUnderTest window(steppingClock(200ms));
    const ListedPages listed(window, 60);
    const Watcher watcher(window);
    window.click("Button2");

    QVERIFY(watcher.moments.size() > 10);
    int lastDone = 0;
    for (const Moment& moment : watcher.moments) {
        QVERIFY(moment.boxShown);
        // The window system hands the box the keyboard as it opens.
        QVERIFY(moment.boxHasTheKeyboard || &moment == &watcher.moments.front());
        QVERIFY2(moment.done > lastDone, qPrintable(QString::number(moment.done)));
        lastDone = moment.done;
        QCOMPARE(moment.count, QStringLiteral("%1 из 60").arg(moment.done));
        QCOMPARE(moment.label, QStringLiteral("Анализ: ") + listed.items[moment.done - 1]);
        // The window shows every page done so far, the last one in the body box.
        QCOMPARE(moment.analysesShown, moment.done);
        QCOMPARE(moment.body, shownBody(listed.source.contents(listed.items[moment.done - 1])));
        QCOMPARE(moment.selectedRow, moment.done - 1);
        QVERIFY(moment.selectionInSight);
    }
    QVERIFY(lastDone > 50); // the selection has gone down the list out of the first view

    // Each item analysed once, in order; the box has gone with the work.
    QStringList expected;
    for (int row = 0; row < listed.count; ++row)
        expected << listed.pathOf(row);
    QCOMPARE(analysedPaths(window), expected);
    QCOMPARE(window.form().findChild<QProgressDialog*>(), nullptr);
    QVERIFY(window.dialogs().shown.empty());
    QVERIFY_NO_OVERRIDE_CURSOR();
}

void TestLongWork::theWindowIsBroughtUpToDateTwiceASecond()
{
    constexpr auto halfASecond = 500ms;
    const WindowUnderTest window(steppingClock(30ms));
    const ListedPages listed(window, 100);
    const Watcher watcher(window);
    const auto start = window.clock().elapsed();
    window.click("Button2");
    QCOMPARE(window.analyses(), 100);

    // No round before the box opens after half a second of work; from then on
    // the window takes its events each half second, late by no more than the
    // page at hand takes.
    std::vector<std::chrono::milliseconds> rounds;
    for (const Moment& moment : watcher.moments) {
        if (rounds.empty() || moment.at - start != rounds.back())
            rounds.push_back(moment.at - start);
    }
    const auto elapsed = window.clock().elapsed() - start;
    const auto page = elapsed / 100;
    QVERIFY2(
        rounds.size() >= 2,
        qPrintable(QStringLiteral("%1 rounds in %2 ms").arg(rounds.size()).arg(elapsed.count())));
    // The box that opens after half a second takes its first events as it
    // opens, so that it is painted then; each round is late by up to a page.
    QVERIFY(rounds.front() >= halfASecond);
    QVERIFY(rounds.front() <= halfASecond + 2 * page);
    for (size_t round = 1; round < rounds.size(); ++round) {
        const auto gap = rounds[round] - rounds[round - 1];
        QVERIFY2(gap >= halfASecond && gap <= halfASecond + page,
                 qPrintable(QStringLiteral("%1 ms after the round before, at %2 ms")
                                .arg(gap.count())
                                .arg(rounds[round].count())));
    }
    QVERIFY(elapsed - rounds.back() <= halfASecond + page);
}

void TestLongWork::noOtherHandlerStartsWhileTheBatchRuns()
{
    const WindowUnderTest window(steppingClock(200ms));
    const ListedPages listed(window, 20);
    bool tried = false;
    std::optional<bool> keyboardBackWithTheBox;
    const Watcher watcher(window, [&](const Moment&, QProgressDialog& box) {
        if (tried && !keyboardBackWithTheBox)
            keyboardBackWithTheBox = QApplication::activeWindow() == &box;
        if (std::exchange(tried, true))
            return;
        // The window is brought to the front, as a click on its title bar
        // does; the box takes the keyboard back, where Escape cancels.
        window.form().activateWindow();
        // A click on an item, on "Заполнить" and on an index button, and a key
        // in the list, all while the box waits.
        FileListBox* const list = window.list();
        mouseOn(list->viewport(), QTest::MouseClick, list->visualItemRect(list->item(0)).center());
        QWidget* const fill = window.find<QWidget>("Button1");
        mouseOn(fill, QTest::MouseClick, fill->rect().center());
        QWidget* const index = window.find<QWidget>("Button3");
        mouseOn(index, QTest::MouseClick, index->rect().center());
        QTest::keyClick(list->window()->windowHandle(), Qt::Key_Home);
    });
    window.click("Button2");

    QVERIFY(tried);
    QCOMPARE(keyboardBackWithTheBox, std::optional(true));
    QStringList expected;
    for (int row = 0; row < listed.count; ++row)
        expected << listed.pathOf(row);
    QCOMPARE(analysedPaths(window), expected);
    QCOMPARE(window.logLines().count(
                 composePath(listed.source.path(), QStringLiteral("*.htm? - нашли 20"))),
             1);
    QVERIFY(!listed.source.exists(QStringLiteral("index.html")));
}

void TestLongWork::cancelStopsTheBatchAfterTheFileAtHand_data()
{
    QTest::addColumn<bool>("across");
    QTest::newRow("within one file system") << false;
    // There the pages' moves wait in a group: the group at hand is made first.
    QTest::newRow("onto another file system") << true;
}

void TestLongWork::cancelStopsTheBatchAfterTheFileAtHand()
{
    QFETCH(bool, across);
    QString volume;
    if (across) {
        volume = secondVolume();
        if (volume.isEmpty())
            QSKIP("no folder on a second volume: set PAGES_SECOND_VOLUME on Windows");
    }
    const WindowUnderTest window(steppingClock(200ms));
    const ListedPages listed(window, 20, volume);
    window.setChoices(true, true);
    int stoppedAt = 0;
    const Watcher watcher(window, [&](const Moment& moment, QProgressDialog& box) {
        if (stoppedAt == 0 && moment.done >= 5) {
            stoppedAt = moment.done;
            QTest::mouseClick(box.findChild<QPushButton*>(), Qt::LeftButton);
        }
    });
    window.click("Button2");

    QVERIFY(stoppedAt > 0 && stoppedAt < listed.count);
    QCOMPARE(window.analyses(), stoppedAt);
    QCOMPARE(window.logLines().last(), window.status());
    QCOMPARE(window.status(), QStringLiteral("Анализ остановлен после файла %1 из 20; "
                                             "переименовано: %1, перемещено: %1, ошибок: 0")
                                  .arg(stoppedAt));
    // The pages done are filed whole; the others are untouched.
    for (int row = 0; row < listed.count; ++row) {
        const QString name = listed.digitalNameOf(row);
        const QByteArray page = savedPage(
            name.toLatin1(), "9", QStringLiteral("Тема %1").arg(name.left(3).toInt() - 100));
        if (row < stoppedAt) {
            QCOMPARE(listed.destination.contents(name), page);
            QVERIFY(!listed.source.exists(listed.items[row]));
        } else {
            QCOMPARE(listed.source.contents(listed.items[row]), page);
            QVERIFY(!listed.destination.exists(name));
        }
    }
    // The pages filed left the list, the one at hand with them: nothing is
    // selected, and the page after it is the current item.
    QCOMPARE(window.items(), listed.items.mid(stoppedAt));
    QCOMPARE(window.list()->selectedRow(), -1);
    QCOMPARE(window.list()->currentRow(), 0);
    QVERIFY(window.dialogs().shown.empty());
    QCOMPARE(window.form().findChild<QProgressDialog*>(), nullptr);
    QVERIFY_NO_OVERRIDE_CURSOR();
}

void TestLongWork::cancelStopsTheIndexBeforeItIsWritten()
{
    const WindowUnderTest window(steppingClock(200ms));
    const ListedPages listed(window, 20);
    // The lower button indexes the destination folder; the pages go there first.
    window.setFolders(listed.destination.path(), listed.source.path());
    // An index by its heading's first bytes: "<h2>Форум " in Windows-1251.
    const QByteArray oldIndex("<h2>\xD4\xEE\xF0\xF3\xEC 9, the old index");
    listed.source.write(QStringLiteral("index.html"), oldIndex);
    window.dialogs().confirmAnswers.enqueue(true);
    const QStringList logBefore = window.logLines();
    int stoppedAt = 0;
    const Watcher watcher(window, [&](const Moment& moment, QProgressDialog& box) {
        QVERIFY(moment.label.startsWith(QStringLiteral("Создание индекса: ")));
        if (stoppedAt == 0 && moment.done >= 5) {
            stoppedAt = moment.done;
            box.cancel();
        }
    });
    window.click("Button4");

    QVERIFY(stoppedAt > 0 && stoppedAt < listed.count);
    QCOMPARE(listed.source.contents(QStringLiteral("index.html")), oldIndex);
    QCOMPARE(window.logLines(),
             logBefore + QStringList{QStringLiteral("Индекс не создан: остановлено после файла "
                                                    "%1 из 20")
                                         .arg(stoppedAt)});
    QCOMPARE(window.status(), window.logLines().last());
    QCOMPARE(window.form().findChild<QProgressDialog*>(), nullptr);
    QVERIFY_NO_OVERRIDE_CURSOR();
}

void TestLongWork::theBoxIsPaintedAsItOpensAndItsTitleFits()
{
    const WindowUnderTest window(steppingClock(200ms));
    const ListedPages listed(window, 20);
    const BoxPaintWatcher paints(window.clock());
    QString title;
    int width = 0;
    QFont font;
    const Watcher watcher(window, [&](const Moment&, QProgressDialog& box) {
        title = box.windowTitle();
        width = box.width();
        font = box.font();
    });
    window.click("Button2");

    QVERIFY(paints.shown.has_value() && paints.painted.has_value());
    // Painted before the work reads the clock again: not at the next round.
    QCOMPARE(paints.painted->count(), paints.shown->count());
    // The whole title in a window manager's bolder caption face, and room for
    // the frame's buttons beside it.
    QCOMPARE(title, applicationTitle());
    font.setBold(true);
    const QFontMetrics caption(font);
    QVERIFY2(width >= caption.horizontalAdvance(title) + 3 * caption.height(),
             qPrintable(QStringLiteral("%1 pixels").arg(width)));
}

void TestLongWork::aBoxTheWindowSystemNeverShowsDoesNotHoldUpTheWork()
{
    // A window system may never show the box, or never hand it the keyboard:
    // here it is hidden again as soon as it shows. The work waits for it a
    // bounded time only.
    class HideAtOnce : public QObject {
    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (auto* const box = qobject_cast<QProgressDialog*>(watched);
                box != nullptr && event->type() == QEvent::Show)
                QMetaObject::invokeMethod(box, &QWidget::hide, Qt::QueuedConnection);
            return false;
        }
    } hide;
    QCoreApplication::instance()->installEventFilter(&hide);
    const WindowUnderTest window(steppingClock(200ms));
    const ListedPages listed(window, 20);
    window.click("Button2");

    QCOMPARE(window.analyses(), listed.count);
}

void TestLongWork::closingTheWindowStopsTheWorkAfterTheFileAtHand_data()
{
    QTest::addColumn<Closing>("closing");
    QTest::newRow("by the program") << Closing::ByTheProgram;
    QTest::newRow("by the window's close button") << Closing::TheWindowsButton;
    QTest::newRow("by Alt+F4 in the progress box") << Closing::TheBoxsButton;
}

void TestLongWork::closingTheWindowStopsTheWorkAfterTheFileAtHand()
{
    QFETCH(Closing, closing);
    WindowUnderTest window(steppingClock(200ms));
    const ListedPages listed(window, 20);
    window.setChoices(true, true);
    int closedAt = 0;
    bool shownUntilTheWorkStopped = false;
    bool stillShownAfterClosing = false;
    const Watcher watcher(window, [&](const Moment& moment, QProgressDialog& box) {
        if (closedAt == 0 && moment.done >= 5) {
            closedAt = moment.done;
            closeAsTheUserDoes(closing, window.form(), box);
            shownUntilTheWorkStopped = window.form().isVisible();
        } else if (closedAt > 0) {
            stillShownAfterClosing = window.form().isVisible();
        }
    });
    window.click("Button2");

    QVERIFY(closedAt > 0);
    QVERIFY(shownUntilTheWorkStopped);
    QVERIFY(!window.form().isVisible());
    QVERIFY(!stillShownAfterClosing); // no further round: the batch stopped at once
    QCOMPARE(window.analyses(), closedAt);
    QCOMPARE(window.status(), QStringLiteral("Анализ остановлен после файла %1 из 20; "
                                             "переименовано: %1, перемещено: %1, ошибок: 0")
                                  .arg(closedAt));
    // Every page is whole at its old place or its new one.
    QStringList sourceFiles = QDir(listed.source.path()).entryList(QDir::Files);
    QStringList destinationFiles = QDir(listed.destination.path()).entryList(QDir::Files);
    QCOMPARE(sourceFiles.size() + destinationFiles.size(), listed.count);
    QCOMPARE(destinationFiles.size(), closedAt);
    for (const QString& name : destinationFiles)
        QVERIFY(listed.destination.contents(name).contains("<!--- " + name.toLatin1() + " --->"));
    window.close();
    QCOMPARE(Form1, nullptr);
}

void TestLongWork::closingTheWindowStopsTheIndexBeforeItIsWritten()
{
    WindowUnderTest window(steppingClock(200ms));
    const ListedPages listed(window, 20);
    window.setFolders(listed.destination.path(), listed.source.path());
    int closedAt = 0;
    const Watcher watcher(window, [&](const Moment& moment, QProgressDialog& box) {
        if (closedAt == 0) {
            closedAt = moment.done;
            closeAsTheUserDoes(Closing::TheWindowsButton, window.form(), box);
        }
    });
    window.click("Button4");

    QVERIFY(closedAt > 0 && closedAt < listed.count);
    QVERIFY(!window.form().isVisible());
    QVERIFY(!listed.source.exists(QStringLiteral("index.html")));
    QCOMPARE(watcher.moments.size(), size_t(1));
    const QString stopped =
        QStringLiteral("Индекс не создан: остановлено после файла %1 из 20").arg(closedAt);
    QCOMPARE(window.logLines().last(), stopped);
    QCOMPARE(window.status(), stopped);
}

void TestLongWork::anErrorReportStillEndsTheBatch_data()
{
    QTest::addColumn<bool>("move");

    QTest::newRow("analysing only") << false;
    QTest::newRow("renaming and moving") << true;
}

void TestLongWork::anErrorReportStillEndsTheBatch()
{
    QFETCH(bool, move);

    const WindowUnderTest window(steppingClock(200ms));
    const ListedPages listed(window, 20);
    QVERIFY(QFile::remove(listed.pathOf(12)));
    window.setChoices(move, move);
    const Watcher watcher(window);
    window.click("Button2");

    QVERIFY(!watcher.moments.empty());
    QCOMPARE(window.analyses(), 13);
    QCOMPARE(window.dialogs().shown.size(), size_t(1));
    const ScriptedDialogs::Shown& report = window.dialogs().shown.front();
    QCOMPARE(report.kind, ScriptedDialogs::Kind::ErrorReport);
    QCOMPARE(report.text,
             QStringLiteral("Cannot open file ") + listed.pathOf(12) + QLatin1Char('.'));
    QCOMPARE(window.form().findChild<QProgressDialog*>(), nullptr);
    // The pages moved before the failure left the list; the failing page's
    // item stays selected.
    QCOMPARE(window.items(), move ? listed.items.mid(12) : listed.items);
    QCOMPARE(window.list()->selectedRow(), move ? 0 : 12);
    QVERIFY_NO_OVERRIDE_CURSOR();
}

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
