// The window as it stands at start and as it grows and shrinks: its
// captions, initial values, the docking, and the focus chain with what a
// screen reader says at each stop.

#include "WindowTestSupport.h"
#include "platform/StartFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <cmath>

namespace {

// What a tooltip shows, whether Qt takes it for plain or rich text.
QString shownToolTip(const QWidget* widget)
{
    const QString tip = widget->toolTip();
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

// The caption a control shows, for the kinds that have one.
QString captionOf(const QWidget* widget)
{
    if (const auto* const button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* const label = qobject_cast<const QLabel*>(widget))
        return label->text();
    return {};
}

QString accessibleText(QWidget* widget, QAccessible::Text kind)
{
    QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(widget);
    return face == nullptr ? QString() : face->text(kind);
}

// The control a focused widget belongs to: itself or a numbered ancestor.
// The numbered control a focused widget belongs to; the additions to the
// design, "План", "Следить за папкой" and the newest-save box, stand for
// themselves.
QWidget* numberedOwner(QWidget* widget)
{
    const auto isAddition = [](const QWidget* control) {
        return control->objectName() == QLatin1String("PlanButton") ||
               control->objectName() == QLatin1String("WatchCheckBox") ||
               control->objectName() == QLatin1String("NewestCheckBox");
    };
    while (widget != nullptr && !widget->property(tabOrderProperty).isValid() &&
           !isAddition(widget))
        widget = widget->parentWidget();
    return widget;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void isTheGlobalForm1WhileItLives();
    void windowHasItsDesignedPlaceAndSize();
    void captionsFitTheirControls_data();
    void captionsFitTheirControls();
    void startsWithItsInitialValues();
    void eachWindowStartsAtTheHomeFolderOfItsTime();
    void growingTheWindow_data();
    void growingTheWindow();
    void dockedControlsStretchWithTheWindow();
    void atItsMinimumNothingOverlaps();
    void tabKeyFollowsTheTabOrder();
};

void TestMainWindow::isTheGlobalForm1WhileItLives()
{
    QCOMPARE(Form1, nullptr);
    {
        WindowUnderTest window(WindowUnderTest::Show::No);
        QCOMPARE(Form1, &window.form());
        AddLog(QStringLiteral("through the global window"));
        QCOMPARE(window.logLines(), QStringList{QStringLiteral("through the global window")});
        window.close();
        QCOMPARE(Form1, nullptr);
    }
    AddLog(QStringLiteral("no window to take it")); // must not reach a window that is gone
}

void TestMainWindow::windowHasItsDesignedPlaceAndSize()
{
    const WindowUnderTest window;
    // The window grows as Label1 does, 498 x 519 for its 119 x 13; Label1's
    // edges are rounded, so its size says the scale to within a pixel.
    const auto* const label1 = window.find<QLabel>("Label1");
    QCOMPARE(window.form().pos(), QPoint(508, 108));
    QVERIFY2(std::abs(window.form().width() * 119.0 / 498 - label1->width()) <= 1.5 &&
                 std::abs(window.form().height() * 13.0 / 519 - label1->height()) <= 1.5,
             qPrintable(QStringLiteral("%1x%2 for Label1's %3x%4")
                            .arg(window.form().width())
                            .arg(window.form().height())
                            .arg(label1->width())
                            .arg(label1->height())));
}

void TestMainWindow::captionsFitTheirControls_data()
{
    QTest::addColumn<QString>("caption");

    const auto row = [](const char* name, const char* caption) {
        QTest::newRow(name) << QString::fromUtf8(caption);
    };
    row("Label1", "Обработка тем форума");
    row("Button3", "Создать индекс");
    row("Button1", "Заполнить");
    row("Button2", "Анализ");
    row("RenameCheckBox", "Rename to digital name");
    row("CheckBox1", "Переложить в каталог");
    row("Button4", "Создать индекс");
    row("Label2", "Тело документа");
}

void TestMainWindow::captionsFitTheirControls()
{
    QFETCH(QString, caption);

    const WindowUnderTest window;
    QWidget* const component = window.find<QWidget>(QTest::currentDataTag());
    QCOMPARE(captionOf(component), caption);
    QVERIFY(!accessibleText(component, QAccessible::Name).isEmpty()); // a screen reader names it
    const QFontMetrics metrics(component->font());
    int needed = component->sizeHint().width();
    if (qobject_cast<QPushButton*>(component)) // its size hint has a minimum width of its own
        needed = metrics.horizontalAdvance(caption) +
                 2 * component->style()->pixelMetric(QStyle::PM_ButtonMargin);
    if (component->objectName() == QStringLiteral("Label2")) // as wide as the page
        needed = metrics.horizontalAdvance(caption);
    QVERIFY2(needed <= component->width(),
             qPrintable(QStringLiteral("needs ") + QString::number(needed)));
    QVERIFY(metrics.height() <= component->height());
}

void TestMainWindow::startsWithItsInitialValues()
{
    const WindowUnderTest window;
    QCOMPARE(window.form().windowTitle(),
             QStringLiteral("Утилита в рамках проекта \"Сохранение форумов на Вельтрани\""));
    QCOMPARE(window.find<QLineEdit>("forum_num")->text(), QStringLiteral("9"));
    QCOMPARE(window.find<TDirectoryEdit>("DirectoryEdit1")->text(), startFolderText());
    QCOMPARE(window.find<TDirectoryEdit>("DirectoryEdit2")->text(), startFolderText());
    QVERIFY(!window.find<QCheckBox>("RenameCheckBox")->isChecked());
    QVERIFY(!window.find<QCheckBox>("CheckBox1")->isChecked());
    QVERIFY(!window.find<QCheckBox>("NewestCheckBox")
                 ->isChecked()); // the rule is chosen, never assumed
    QCOMPARE(window.list()->count(), 0);
    QCOMPARE(window.list()->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!window.list()->isSortingEnabled());
    QCOMPARE(window.log(), QString());
    QCOMPARE(window.body(), QString());
    QCOMPARE(window.find<QStatusBar>("StatusBar1")->currentMessage(), QString());
    QCOMPARE(accessibleText(window.find<QStatusBar>("StatusBar1"), QAccessible::Name),
             QStringLiteral("Строка состояния"));

    // The log shows both its scroll bars from the start; the body, which
    // wraps, only the upright one.
    const auto* const log = window.find<QAbstractScrollArea>("LogMemo");
    QVERIFY(log->verticalScrollBar()->isVisible());
    QVERIFY(log->horizontalScrollBar()->isVisible());
    const auto* const body = window.find<QAbstractScrollArea>("BodyMemo");
    QVERIFY(body->verticalScrollBar()->isVisible());
    QVERIFY(!body->horizontalScrollBar()->isVisible());

    const auto* const pages = window.find<QTabWidget>("PageControl1");
    QCOMPARE(pages->count(), 1);
    QCOMPARE(pages->currentWidget(), window.find<QWidget>("TabSheet1"));
    QVERIFY(pages->tabText(0).startsWith(
        QStringLiteral("Разбор и анализ тем форумов на Вельтрани, см.")));
    QCOMPARE(window.form().centralWidget(), pages);
    QCOMPARE(window.form().statusBar(), window.find<QStatusBar>("StatusBar1"));
}

void TestMainWindow::eachWindowStartsAtTheHomeFolderOfItsTime()
{
    {
        const WindowUnderTest earlier;
    }
    const QByteArray home = qgetenv("HOME");
    const auto restore = qScopeGuard([&home] { qputenv("HOME", home); });
    const QString before = startFolderText();
    const QTemporaryDir otherHome;
    QVERIFY(otherHome.isValid());
    qputenv("HOME", QFile::encodeName(otherHome.path()));
    if (startFolderText() == before)
        QSKIP("This system's folder boxes start at no home folder");

    const WindowUnderTest window;
    QCOMPARE(window.find<TDirectoryEdit>("DirectoryEdit1")->text(), startFolderText());
    QCOMPARE(window.find<TDirectoryEdit>("DirectoryEdit2")->text(), startFolderText());
}

void TestMainWindow::growingTheWindow_data()
{
    // How each control follows the window as it grows by (dx, dy). The list
    // widens by its share of dx; the controls beside it move over by as
    // much, and those that widen take the rest.
    QTest::addColumn<bool>("movesRight"); // by all of dx
    QTest::addColumn<bool>("movesDown");
    QTest::addColumn<bool>("widens");
    QTest::addColumn<bool>("growsDown");

    const auto row = [](const char* name, bool right, bool down, bool wider, bool taller) {
        QTest::newRow(name) << right << down << wider << taller;
    };
    row("Label1", false, false, false, false);
    row("forum_num", false, false, false, false);
    row("Button3", true, false, false, false); // beside the source folder, at the right edge
    row("DirectoryEdit1", false, false, true, false);
    row("LogMemo", false, false, true, true);
    row("Button1", false, true, false, false);
    row("Button2", false, true, false, false);
    row("RenameCheckBox", false, true, false, false);
    row("CheckBox1", false, true, false, false);
    row("DirectoryEdit2", false, true, true, false);
    row("Button4", true, true, false, false);
}

void TestMainWindow::growingTheWindow()
{
    QFETCH(bool, movesRight);
    QFETCH(bool, movesDown);
    QFETCH(bool, widens);
    QFETCH(bool, growsDown);

    WindowUnderTest window;
    const QWidget* const control = window.find<QWidget>(QTest::currentDataTag());
    const QWidget* const page = window.find<QWidget>("TabSheet1");
    const QRect designed = control->geometry();
    const int listWidth = window.list()->width();
    const QSize pageBefore = page->size();
    const QSize growth(160, 120);
    window.form().resize(window.form().size() + growth);
    QTRY_COMPARE(page->size(), pageBefore + growth);
    const int listWidening = window.list()->width() - listWidth;
    QVERIFY(listWidening > 0 && listWidening < growth.width());
    const QRect expected(designed.x() + (movesRight ? growth.width() : listWidening),
                         designed.y() + (movesDown ? growth.height() : 0),
                         designed.width() + (widens ? growth.width() - listWidening : 0),
                         designed.height() + (growsDown ? growth.height() : 0));
    QCOMPARE(control->geometry(), expected);
}

void TestMainWindow::dockedControlsStretchWithTheWindow()
{
    WindowUnderTest window;
    const QWidget* const page = window.find<QWidget>("TabSheet1");
    const QWidget* const list = window.list();
    const QWidget* const label = window.find<QWidget>("Label2");
    const QWidget* const body = window.find<QWidget>("BodyMemo");
    const int listWidth = list->width();
    const int pageWidth = page->width();
    const int labelHeight = label->height();
    const int bodyHeight = body->height();

    // The list takes its share of the width the page gains, as designed
    // against the page (to a pixel in a hundred), so that long names get
    // room as the boxes beside it do.
    const QSize designedSize = window.form().size();
    for (const QSize size : {designedSize, designedSize + QSize(160, 120), QSize(1200, 900)}) {
        window.form().resize(size);
        QTRY_COMPARE(page->size().width() > 0 && page->rect().bottom() == body->geometry().bottom(),
                     true);
        QCOMPARE(body->geometry(),
                 QRect(0, page->height() - bodyHeight, page->width(), bodyHeight));
        QCOMPARE(label->geometry(), QRect(0, body->y() - labelHeight, page->width(), labelHeight));
        QCOMPARE(list->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(list->height(), label->y());
        const int pageGain = page->width() - pageWidth;
        const double share = pageGain * double(listWidth) / pageWidth;
        QVERIFY2(std::abs(list->width() - listWidth - share) <= 1 + pageGain / 100.0,
                 qPrintable(QStringLiteral("the list is %1 of %2 pixels wide")
                                .arg(list->width())
                                .arg(page->width())));
    }
}

void TestMainWindow::atItsMinimumNothingOverlaps()
{
    WindowUnderTest window;
    const QWidget* const page = window.find<QWidget>("TabSheet1");
    QList<const QWidget*> controls;
    for (const QWidget* const component : window.form().Components()) {
        if (component->parentWidget() == page)
            controls << component;
    }
    QMap<const QWidget*, QRect> designed;
    for (const QWidget* const control : controls)
        designed[control] = control->geometry();

    // Each control lies on the page, and none overlaps another unless they
    // did so in the design: Button4 reaches two pixels into Label2's row,
    // beside its centred text.
    const auto eachKeepsItsPlace = [&](const char* size) {
        for (const QWidget* const control : controls) {
            const QString name = control->objectName() + QStringLiteral(" at the ") +
                                 QString::fromLatin1(size) + QStringLiteral(" size");
            QVERIFY2(page->rect().contains(control->geometry()), qPrintable(name));
            for (const QWidget* const other : controls) {
                if (other == control || designed[control].intersects(designed[other]))
                    continue;
                QVERIFY2(!control->geometry().intersects(other->geometry()),
                         qPrintable(name + QStringLiteral(" overlaps ") + other->objectName()));
            }
        }
        // The caption of Label2 stays clear of Button4.
        const auto* const label2 = window.find<QLabel>("Label2");
        const int captionWidth = label2->fontMetrics().horizontalAdvance(label2->text());
        const QRect caption(label2->x() + (label2->width() - captionWidth) / 2, label2->y(),
                            captionWidth, label2->height());
        QVERIFY2(!caption.intersects(window.find<QWidget>("Button4")->geometry()), size);
    };
    eachKeepsItsPlace("designed");
    if (QTest::currentTestFailed())
        return;
    const QSize designedSize = window.form().size();
    window.form().resize(1200, 900);
    QTRY_COMPARE(window.list()->height(), window.find<QWidget>("Label2")->y());
    eachKeepsItsPlace("grown");
    if (QTest::currentTestFailed())
        return;
    window.form().resize(designedSize);
    QTRY_COMPARE(window.list()->width(), designed[window.list()].width());

    // Below its designed size; it goes no smaller than its minimum.
    const QSize minimum = window.form().minimumSize();
    QVERIFY(minimum.height() < window.form().height());
    QVERIFY(minimum.width() <= window.form().width());
    window.form().resize(100, 100);
    QTRY_COMPARE(window.form().size(), minimum);
    QTRY_VERIFY(page->geometry().bottom() < window.find<QWidget>("StatusBar1")->y());
    QTRY_COMPARE(window.list()->height(), window.find<QWidget>("Label2")->y());
    eachKeepsItsPlace("smallest");
    for (const QWidget* const control : controls) {
        QVERIFY2(control->width() >=
                         std::min(control->minimumSizeHint().width(), designed[control].width()) &&
                     control->height() >=
                         std::min(control->minimumSizeHint().height(), designed[control].height()),
                 qPrintable(control->objectName()));
    }
}

void TestMainWindow::tabKeyFollowsTheTabOrder()
{
    const WindowUnderTest window;
    window.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.form()));
    window.find<QWidget>("PageControl1")->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);

    // At each stop a screen reader says the control's name and reads its
    // hint, which shows as its tooltip, as the description. Each folder box
    // is its line and then its browse button.
    QStringList visited;
    for (int press = 0; press < 18; ++press) {
        QWidget* const focused = QApplication::focusWidget();
        QWidget* const owner = numberedOwner(focused);
        QVERIFY2(owner != nullptr, focused->metaObject()->className());
        const QString description = accessibleText(focused, QAccessible::Description);
        if (!description.isEmpty())
            QCOMPARE(shownToolTip(focused->toolTip().isEmpty() ? owner : focused), description);
        visited << owner->objectName() +
                       (qobject_cast<QToolButton*>(focused) ? QStringLiteral(" button")
                                                            : QString()) +
                       QStringLiteral(": ") + accessibleText(focused, QAccessible::Name) +
                       (description.isEmpty() ? QString() : QStringLiteral(" / ") + description);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    const QStringList expected{
        QStringLiteral("PageControl1: Разбор и анализ тем форумов на Вельтрани, см. "),
        QStringLiteral("BodyMemo: тело документа html / тело документа html"),
        QStringLiteral("Button1: Заполнить / Заполнить список файлов"),
        QStringLiteral("LogMemo: лог работы программы / лог работы программы"),
        QStringLiteral("forum_num: Обработка тем форума / Темы какого форума обрабатываем"),
        QStringLiteral("DirectoryEdit1: Откуда брать файлы / Откуда брать файлы"),
        QStringLiteral("DirectoryEdit1 button: Выбрать каталог, откуда брать файлы / Откуда брать "
                       "файлы"),
        QStringLiteral("ListBox1: список файлов html / список файлов html"),
        QStringLiteral("Button2: Анализ / Обработка файлов"),
        QStringLiteral("PlanButton: План / Показать, что сделает «Анализ», ничего не трогая"),
        QStringLiteral("RenameCheckBox: Rename to digital name"),
        QStringLiteral("DirectoryEdit2: Куда складывать файлы / Куда складывать файлы"),
        QStringLiteral("DirectoryEdit2 button: Выбрать каталог, куда складывать файлы / Куда "
                       "складывать файлы"),
        QStringLiteral("CheckBox1: Переложить в каталог"),
        QStringLiteral("NewestCheckBox: Старое — в корзину / Если в архиве уже есть страница с "
                       "тем же номером, оставить в архиве более позднее сохранение, а более "
                       "раннее или точный повтор отправить в корзину"),
        QStringLiteral("Button3: Создать индекс каталога, откуда брать файлы / положить "
                       "index.html в соответствующий каталог. <title></title> не анализируется"),
        QStringLiteral("Button4: Создать индекс каталога, куда складывать файлы / положить "
                       "index.html в соответствующий каталог"),
        QStringLiteral("WatchCheckBox: Следить за папкой / Раскладывать страницы, сохранённые в "
                       "папку «Откуда брать файлы», как только они дописаны")};
    QCOMPARE(visited, expected);
    // and round again
    QCOMPARE(numberedOwner(QApplication::focusWidget())->objectName(),
             QStringLiteral("PageControl1"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
