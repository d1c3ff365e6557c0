// The window as it stands at start: its components, their kinds, places,
// captions, hints, tab orders and names for screen readers, the docking, and
// the focus chain.

#include "WindowTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QToolButton>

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
QWidget* numberedOwner(QWidget* widget)
{
    while (widget != nullptr && !widget->property(tabOrderProperty).isValid())
        widget = widget->parentWidget();
    return widget;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void holdsItsComponentsInDesignOrder();
    void isTheGlobalForm1WhileItLives();
    void controls_data();
    void controls();
    void windowHasItsDesignedPlaceAndSize();
    void captionsFitTheirControls();
    void startsWithItsInitialValues();
    void textBoxesScrollAndWrapAsDesigned();
    void formCreateEmptiesTheLog();
    void growingTheWindow_data();
    void growingTheWindow();
    void dockedControlsStretchWithTheWindow();
    void atItsMinimumNothingOverlaps();
    void tabKeyFollowsTheTabOrder();
};

void TestMainWindow::holdsItsComponentsInDesignOrder()
{
    const WindowUnderTest window(WindowUnderTest::Show::No);
    QStringList names;
    for (const QWidget* const component : window.form().Components())
        names << component->objectName();
    const QStringList expected{QStringLiteral("PageControl1"),   QStringLiteral("TabSheet1"),
                               QStringLiteral("StatusBar1"),     QStringLiteral("BodyMemo"),
                               QStringLiteral("Label2"),         QStringLiteral("Button1"),
                               QStringLiteral("LogMemo"),        QStringLiteral("forum_num"),
                               QStringLiteral("Label1"),         QStringLiteral("DirectoryEdit1"),
                               QStringLiteral("ListBox1"),       QStringLiteral("Button2"),
                               QStringLiteral("RenameCheckBox"), QStringLiteral("DirectoryEdit2"),
                               QStringLiteral("CheckBox1"),      QStringLiteral("Button3"),
                               QStringLiteral("Button4")};
    QCOMPARE(names, expected);
    for (const QString& name : expected)
        QCOMPARE(window.form().findChildren<QWidget*>(name).size(), 1);
    for (QWidget* const component : window.form().Components())
        QVERIFY2(!accessibleText(component, QAccessible::Name).isEmpty(),
                 qPrintable(component->objectName()));
    QCOMPARE(window.form().objectName(), QStringLiteral("Form1"));
    QCOMPARE(window.form().windowTitle(),
             QStringLiteral("Утилита в рамках проекта \"Сохранение форумов на Вельтрани\""));
}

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

void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("design");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("tabOrder"); // -1: none
    QTest::addColumn<bool>("docked");
    QTest::addColumn<QString>("spoken"); // empty: the caption, or the hint

    const auto row = [](const char* name, const char* kind, QRect design, const char* caption,
                        const char* hint, int tabOrder, bool docked = false,
                        const char* spoken = "") {
        QTest::newRow(name) << QString::fromLatin1(kind) << design << QString::fromUtf8(caption)
                            << QString::fromUtf8(hint) << tabOrder << docked
                            << QString::fromUtf8(spoken);
    };
    row("ListBox1", "QListWidget", {0, 0, 209, 299}, "", "список файлов html", 5, true);
    row("Label1", "QLabel", {216, 14, 119, 13}, "Обработка тем форума", "", -1);
    row("forum_num", "QLineEdit", {344, 11, 33, 21}, "", "Темы какого форума обрабатываем", 3,
        false, "Обработка тем форума");
    row("Button3", "QPushButton", {384, 8, 97, 25}, "Создать индекс",
        "положить index.html в соответствующий каталог. <title></title> не анализируется", 10,
        false, "Создать индекс каталога, откуда брать файлы");
    row("DirectoryEdit1", "TDirectoryEdit", {216, 40, 265, 21}, "", "Откуда брать файлы", 4);
    row("LogMemo", "QPlainTextEdit", {216, 72, 265, 121}, "", "лог работы программы", 2);
    row("Button1", "QPushButton", {216, 200, 65, 25}, "Заполнить", "Заполнить список файлов", 1);
    row("Button2", "QPushButton", {288, 200, 49, 25}, "Анализ", "Обработка файлов", 6);
    row("RenameCheckBox", "QCheckBox", {352, 203, 137, 17}, "Rename to digital name", "", 7);
    row("CheckBox1", "QCheckBox", {352, 224, 137, 17}, "Переложить в каталог", "", 9);
    row("DirectoryEdit2", "TDirectoryEdit", {216, 248, 265, 21}, "", "Куда складывать файлы", 8);
    row("Button4", "QPushButton", {384, 276, 97, 25}, "Создать индекс",
        "положить index.html в соответствующий каталог", 11, false,
        "Создать индекс каталога, куда складывать файлы");
    row("Label2", "QLabel", {0, 299, 490, 13}, "Тело документа", "", -1, true);
    row("BodyMemo", "QPlainTextEdit", {0, 312, 490, 156}, "", "тело документа html", 0, true);
}

void TestMainWindow::controls()
{
    QFETCH(QString, kind);
    QFETCH(QRect, design);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(int, tabOrder);
    QFETCH(bool, docked);
    QFETCH(QString, spoken);

    const WindowUnderTest window;
    QWidget* const control = window.find<QWidget>(QTest::currentDataTag());
    QVERIFY2(control->inherits(kind.toLatin1().constData()), control->metaObject()->className());
    QCOMPARE(control->parentWidget(), window.find<QWidget>("TabSheet1"));
    QCOMPARE(captionOf(control), caption);
    QCOMPARE(shownToolTip(control), hint);

    // A screen reader names the control by what it does where the caption
    // does not say it, else by its caption, or by its hint.
    QWidget* const heard = qobject_cast<TDirectoryEdit*>(control)
                               ? qobject_cast<TDirectoryEdit*>(control)->lineEdit()
                               : control;
    const QString name = !spoken.isEmpty() ? spoken : caption.isEmpty() ? hint : caption;
    QCOMPARE(accessibleText(heard, QAccessible::Name), name);
    QVERIFY(!accessibleText(heard, QAccessible::Name).isEmpty());
    if (!hint.isEmpty())
        QCOMPARE(accessibleText(heard, QAccessible::Description), hint);

    const QVariant number = control->property(tabOrderProperty);
    QCOMPARE(number.isValid() ? number.toInt() : -1, tabOrder);

    // Places grow with the font by the measure Label1 gives, and never shrink.
    const auto* const label1 = window.find<QLabel>("Label1");
    const double scaleX = label1->width() / 119.0;
    const double scaleY = label1->height() / 13.0;
    QVERIFY(scaleX >= 1.0 && scaleY >= 1.0);
    const QRect expected(qRound(design.x() * scaleX), qRound(design.y() * scaleY),
                         qRound(design.width() * scaleX), qRound(design.height() * scaleY));
    const QRect actual = control->geometry();
    const auto near = [](int left, int right) {
        return std::abs(left - right) <= 1;
    };
    if (docked) {
        // Docked controls keep their extent across the dock; their place follows the page.
        if (design.height() == 299)
            QVERIFY2(near(actual.width(), expected.width()),
                     qPrintable(QString::number(actual.width())));
        else
            QVERIFY2(near(actual.height(), expected.height()),
                     qPrintable(QString::number(actual.height())));
    } else {
        QVERIFY2(near(actual.x(), expected.x()) && near(actual.y(), expected.y()) &&
                     near(actual.width(), expected.width()) &&
                     near(actual.height(), expected.height()),
                 qPrintable(QStringLiteral("at %1,%2 %3x%4")
                                .arg(actual.x())
                                .arg(actual.y())
                                .arg(actual.width())
                                .arg(actual.height())));
    }
}

void TestMainWindow::windowHasItsDesignedPlaceAndSize()
{
    const WindowUnderTest window;
    const auto* const label1 = window.find<QLabel>("Label1");
    const QSize designed(qRound(498 * label1->width() / 119.0),
                         qRound(519 * label1->height() / 13.0));
    QCOMPARE(window.form().pos(), QPoint(508, 108));
    QVERIFY2(
        std::abs(window.form().width() - designed.width()) <= 1 &&
            std::abs(window.form().height() - designed.height()) <= 1,
        qPrintable(QStringLiteral("%1x%2").arg(window.form().width()).arg(window.form().height())));
}

void TestMainWindow::captionsFitTheirControls()
{
    const WindowUnderTest window;
    for (QWidget* const component : window.form().Components()) {
        const QString caption = captionOf(component);
        if (caption.isEmpty())
            continue;
        const QFontMetrics metrics(component->font());
        int needed = component->sizeHint().width();
        if (qobject_cast<QPushButton*>(component)) // its size hint has a minimum width of its own
            needed = metrics.horizontalAdvance(caption) +
                     2 * component->style()->pixelMetric(QStyle::PM_ButtonMargin);
        if (component->objectName() == QStringLiteral("Label2")) // as wide as the page
            needed = metrics.horizontalAdvance(caption);
        QVERIFY2(needed <= component->width(),
                 qPrintable(component->objectName() + QStringLiteral(" needs ") +
                            QString::number(needed)));
        QVERIFY2(metrics.height() <= component->height(), qPrintable(component->objectName()));
    }
}

void TestMainWindow::startsWithItsInitialValues()
{
    const WindowUnderTest window(WindowUnderTest::Show::No);
    QCOMPARE(window.find<QLineEdit>("forum_num")->text(), QStringLiteral("9"));
    QCOMPARE(window.find<TDirectoryEdit>("DirectoryEdit1")->text(), QDir::homePath());
    QCOMPARE(window.find<TDirectoryEdit>("DirectoryEdit2")->text(), QDir::homePath());
    QVERIFY(!window.find<QCheckBox>("RenameCheckBox")->isChecked());
    QVERIFY(!window.find<QCheckBox>("CheckBox1")->isChecked());
    QCOMPARE(window.list()->count(), 0);
    QCOMPARE(window.list()->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!window.list()->isSortingEnabled());
    QCOMPARE(window.log(), QString());
    QCOMPARE(window.body(), QString());
    QCOMPARE(window.find<QStatusBar>("StatusBar1")->currentMessage(), QString());

    const auto* const pages = window.find<QTabWidget>("PageControl1");
    QCOMPARE(pages->count(), 1);
    QCOMPARE(pages->currentWidget(), window.find<QWidget>("TabSheet1"));
    QVERIFY(pages->tabText(0).startsWith(
        QStringLiteral("Разбор и анализ тем форумов на Вельтрани, см.")));
    QCOMPARE(window.form().centralWidget(), pages);
    QCOMPARE(window.form().statusBar(), window.find<QStatusBar>("StatusBar1"));
}

void TestMainWindow::textBoxesScrollAndWrapAsDesigned()
{
    const WindowUnderTest window(WindowUnderTest::Show::No);
    const auto* const log = window.find<QPlainTextEdit>("LogMemo");
    QCOMPARE(log->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    const auto* const body = window.find<QPlainTextEdit>("BodyMemo");
    QCOMPARE(body->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(body->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(body->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    for (const auto* const box : {log, body}) {
        QVERIFY(!box->isReadOnly());
        QVERIFY(box->tabChangesFocus()); // Tab moves on, so the window is usable from the keyboard
    }
    QCOMPARE(window.find<QLabel>("Label2")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
}

void TestMainWindow::formCreateEmptiesTheLog()
{
    const WindowUnderTest window(WindowUnderTest::Show::No);
    AddLog(QStringLiteral("one"));
    AddLog(QStringLiteral("two"));
    QCOMPARE(window.logLines(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    window.form().FormCreate();
    QCOMPARE(window.log(), QString());
}

void TestMainWindow::growingTheWindow_data()
{
    // How each control follows the window as it grows by (dx, dy).
    QTest::addColumn<bool>("movesRight");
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
    const QSize pageBefore = page->size();
    const QSize growth(160, 120);
    window.form().resize(window.form().size() + growth);
    QTRY_COMPARE(page->size(), pageBefore + growth);
    const QRect expected(designed.x() + (movesRight ? growth.width() : 0),
                         designed.y() + (movesDown ? growth.height() : 0),
                         designed.width() + (widens ? growth.width() : 0),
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
    const int labelHeight = label->height();
    const int bodyHeight = body->height();

    for (const QSize grown : {QSize(0, 0), QSize(160, 120)}) {
        window.form().resize(window.form().size() + grown);
        QTRY_COMPARE(page->size().width() > 0 && page->rect().bottom() == body->geometry().bottom(),
                     true);
        QCOMPARE(body->geometry(),
                 QRect(0, page->height() - bodyHeight, page->width(), bodyHeight));
        QCOMPARE(label->geometry(), QRect(0, body->y() - labelHeight, page->width(), labelHeight));
        QCOMPARE(list->geometry(), QRect(0, 0, listWidth, label->y()));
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

    // Below its designed size; it goes no smaller than its minimum.
    const QSize minimum = window.form().minimumSize();
    QVERIFY(minimum.height() < window.form().height());
    QVERIFY(minimum.width() <= window.form().width());
    window.form().resize(100, 100);
    QTRY_COMPARE(window.form().size(), minimum);
    QTRY_VERIFY(page->geometry().bottom() < window.find<QWidget>("StatusBar1")->y());
    QTRY_COMPARE(window.list()->height(), window.find<QWidget>("Label2")->y());

    for (const QWidget* const control : controls) {
        const QString name = control->objectName();
        QVERIFY2(page->rect().contains(control->geometry()), qPrintable(name));
        QVERIFY2(control->width() >=
                         std::min(control->minimumSizeHint().width(), designed[control].width()) &&
                     control->height() >=
                         std::min(control->minimumSizeHint().height(), designed[control].height()),
                 qPrintable(name));
        for (const QWidget* const other : controls) {
            // Button4 reaches two pixels into Label2's row as designed, beside its centred text.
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
    QVERIFY(!caption.intersects(window.find<QWidget>("Button4")->geometry()));
}

void TestMainWindow::tabKeyFollowsTheTabOrder()
{
    const WindowUnderTest window;
    window.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.form()));
    window.find<QWidget>("PageControl1")->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);

    // Each folder box is its line and then its browse button.
    QStringList visited;
    for (int press = 0; press < 15; ++press) {
        QWidget* const focused = QApplication::focusWidget();
        QWidget* const owner = numberedOwner(focused);
        QVERIFY2(owner != nullptr, focused->metaObject()->className());
        visited << owner->objectName() + (qobject_cast<QToolButton*>(focused)
                                              ? QStringLiteral(" button")
                                              : QString());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    const QStringList expected{QStringLiteral("PageControl1"),
                               QStringLiteral("BodyMemo"),
                               QStringLiteral("Button1"),
                               QStringLiteral("LogMemo"),
                               QStringLiteral("forum_num"),
                               QStringLiteral("DirectoryEdit1"),
                               QStringLiteral("DirectoryEdit1 button"),
                               QStringLiteral("ListBox1"),
                               QStringLiteral("Button2"),
                               QStringLiteral("RenameCheckBox"),
                               QStringLiteral("DirectoryEdit2"),
                               QStringLiteral("DirectoryEdit2 button"),
                               QStringLiteral("CheckBox1"),
                               QStringLiteral("Button3"),
                               QStringLiteral("Button4")};
    QCOMPARE(visited, expected);
    // and round again
    QCOMPARE(numberedOwner(QApplication::focusWidget())->objectName(),
             QStringLiteral("PageControl1"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
