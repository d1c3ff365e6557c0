#include "DesignLayout.h"
#include "FileListBox.h"
#include "FolderWatch.h"
#include "LogView.h"
#include "PageBodyView.h"
#include "Placement.h"
#include "SummaryLabel.h"
#include "TDirectoryEdit.h"
#include "TForm1.h"
#include "ToolTip.h"
#include "UndoButton.h"
#include "WindowPlacement.h"
#include "WorkProgress.h"
#include "platform/StartFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

// The window as it was designed: its controls with their places, captions,
// hints and tab orders, scaled by the font in use, the focus chain, where the
// window opens, and which handler each event reaches.

namespace {

// The window was laid out for a font whose text is 13 pixels high and in
// which the caption of Label1 is 119 pixels wide. Places and sizes grow with
// the font in use, each axis by its own measure, so that every caption fits
// and the controls keep their arrangement; they never shrink below the design.
constexpr int designedTextHeight = 13;
constexpr int designedLabel1Width = 119;
const QString label1Caption = QStringLiteral("Обработка тем форума");
const QString pageCaption = QStringLiteral("Разбор и анализ тем форумов на Вельтрани, см. ");
const QString newestCaption = QStringLiteral("Старое — в корзину");

QSizeF designScaleFor(const QFontMetrics& metrics)
{
    return {std::max(1.0, metrics.horizontalAdvance(label1Caption) / double(designedLabel1Width)),
            std::max(1.0, metrics.height() / double(designedTextHeight))};
}

// The width a control's caption needs: a button's text with the style's
// margins, a check box's box and text, a label's text; 0 for other controls
// and for labels as wide as their page.
int captionWidthNeeded(const QWidget* control, const QRect& designed)
{
    const QFontMetrics metrics(control->font());
    if (const auto* const button = qobject_cast<const QPushButton*>(control))
        return metrics.horizontalAdvance(button->text()) +
               2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    if (qobject_cast<const QCheckBox*>(control))
        return control->sizeHint().width();
    if (const auto* const label = qobject_cast<const QLabel*>(control))
        return designed.isEmpty() ? 0 : metrics.horizontalAdvance(label->text());
    return 0;
}

// Scales edges rather than sizes, so that controls that touch in the design
// still touch.
QRect scaledRect(const QRect& design, const QSizeF& scale)
{
    const auto x = [&](int at) {
        return qRound(at * scale.width());
    };
    const auto y = [&](int at) {
        return qRound(at * scale.height());
    };
    const int left = x(design.x());
    const int top = y(design.y());
    return {left, top, x(design.x() + design.width()) - left,
            y(design.y() + design.height()) - top};
}

// Whether a control's text is a caption that names it, rather than an
// initial text that the user may change.
bool captionNames(const QWidget* control)
{
    return !qobject_cast<const QLineEdit*>(control) &&
           !qobject_cast<const TDirectoryEdit*>(control);
}

// The hint shows as the tooltip; a screen reader names the control by the
// name given, or else by its caption, or else by its hint, and reads the hint
// as its description.
void describe(QWidget* control, const QString& caption, const QString& hint, const QString& name)
{
    const QString spoken = !name.isEmpty()                               ? name
                           : captionNames(control) && !caption.isEmpty() ? caption
                                                                         : hint;
    if (auto* const folderBox = qobject_cast<TDirectoryEdit*>(control)) {
        folderBox->describe(spoken, hint);
        return;
    }
    if (!hint.isEmpty()) {
        control->setToolTip(plainToolTip(hint));
        control->setAccessibleDescription(hint);
    }
    control->setAccessibleName(spoken);
}

// The caption of a control that shows one, or its initial text.
void setCaption(QWidget* control, const QString& caption)
{
    if (auto* const button = qobject_cast<QAbstractButton*>(control))
        button->setText(caption);
    else if (auto* const label = qobject_cast<QLabel*>(control))
        label->setText(caption);
    else if (auto* const edit = qobject_cast<QLineEdit*>(control))
        edit->setText(caption);
    else if (auto* const folderBox = qobject_cast<TDirectoryEdit*>(control))
        folderBox->setText(caption);
}

void setTabOrderNumber(QWidget* control, int number)
{
    if (number >= 0)
        control->setProperty(tabOrderProperty, number);
}

// The widgets that take focus for a control, in their own order.
QList<QWidget*> focusWidgetsOf(QWidget* control)
{
    if (const auto* const folderBox = qobject_cast<const TDirectoryEdit*>(control))
        return {folderBox->lineEdit(), folderBox->browseButton()};
    if (QWidget* const proxy = control->focusProxy())
        return {proxy};
    return {control};
}

} // namespace

int tabOrderNumber(const QObject* control)
{
    bool isNumber = false;
    const int number =
        control == nullptr ? 0 : control->property(tabOrderProperty).toInt(&isNumber);
    return isNumber ? number : -1;
}

TForm1::TForm1(std::unique_ptr<Dialogs> dialogs, std::unique_ptr<Clock> clock, QWidget* parent)
    : QMainWindow(parent), m_dialogs(std::move(dialogs)), m_clock(std::move(clock)),
      m_designScale(designScaleFor(fontMetrics()))
{
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Утилита в рамках проекта \"Сохранение форумов на Вельтрани\""));
    createComponents();
    chainFocusByTabOrder();
    placeWindow();
    connectEvents();
    FormCreate();
}

TForm1::~TForm1()
{
    FormDestroy();
    m_watch.reset(); // closing the window ends the watch
    // The controls outlive this object while Qt takes them down; none of
    // their signals may reach a handler by then.
    for (QWidget* const component : m_components)
        component->disconnect(this);
    if (Form1 == this)
        Form1 = nullptr;
}

// One component of the window as it was designed. The rectangle is left,
// top, width and height in the designed font, inside its parent; an empty one
// leaves the place to the parent.
struct TForm1::ComponentDesign {
    ComponentMaker make;
    const char* name;
    const char* parent;
    QRect rect;
    Placement placement;
    QString caption; // or initial text
    QString hint;
    QString spokenName; // for screen readers, where caption and hint do not say it
    int tabOrder;       // -1: none
};

template <typename Control> TForm1::ComponentMaker TForm1::kind(Control* TForm1::*member)
{
    return [member](TForm1& form, QWidget* parent) -> QWidget* {
        form.*member = new Control(parent);
        return form.*member;
    };
}

// Built for each window, so that each starts at the home folder of its time.
std::array<TForm1::ComponentDesign, TForm1::componentCount> TForm1::design()
{
    constexpr int none = -1;
    constexpr Placement topLeft{};
    constexpr Placement topRight{Dock::None, Anchor::Top | Anchor::Right};
    constexpr Placement topAcross{Dock::None, Anchor::Left | Anchor::Top | Anchor::Right};
    constexpr Placement everyEdge{Dock::None,
                                  Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom};
    constexpr Placement bottomLeft{Dock::None, Anchor::Left | Anchor::Bottom};
    constexpr Placement bottomAcross{Dock::None, Anchor::Left | Anchor::Right | Anchor::Bottom};
    constexpr Placement bottomRight{Dock::None, Anchor::Right | Anchor::Bottom};
    constexpr Placement dockBottom{Dock::Bottom};
    constexpr Placement dockLeft{Dock::Left};
    const QString home = startFolderText();

    return {{
        // clang-format off
        {kind<QTabWidget>(&TForm1::PageControl1), "PageControl1", "Form1", {0, 0, 498, 496}, topLeft,
         pageCaption, {}, {}, 0},
        {kind<QWidget>(&TForm1::TabSheet1), "TabSheet1", "PageControl1", {}, topLeft,
         pageCaption, {}, {}, none},
        {kind<QStatusBar>(&TForm1::StatusBar1), "StatusBar1", "Form1", {0, 496, 498, 23}, topLeft,
         {}, {}, QStringLiteral("Строка состояния"), none},
        {kind<QPlainTextEdit>(&TForm1::BodyMemo), "BodyMemo", "TabSheet1", {0, 312, 490, 156}, dockBottom,
         {}, QStringLiteral("тело документа html"), {}, 0},
        {kind<QLabel>(&TForm1::Label2), "Label2", "TabSheet1", {0, 299, 490, 13}, dockBottom,
         QStringLiteral("Тело документа"), {}, {}, none},
        {kind<QPushButton>(&TForm1::Button1), "Button1", "TabSheet1", {216, 200, 65, 25}, bottomLeft,
         QStringLiteral("Заполнить"), QStringLiteral("Заполнить список файлов"), {}, 1},
        {kind<LogView>(&TForm1::LogMemo), "LogMemo", "TabSheet1", {216, 72, 265, 121}, everyEdge,
         {}, QStringLiteral("лог работы программы"), {}, 2},
        {kind<QLineEdit>(&TForm1::forum_num), "forum_num", "TabSheet1", {344, 11, 33, 21}, topLeft,
         QStringLiteral("9"), QStringLiteral("Темы какого форума обрабатываем"), {}, 3},
        {kind<QLabel>(&TForm1::Label1), "Label1", "TabSheet1", {216, 14, 119, 13}, topLeft,
         label1Caption, {}, {}, none},
        {kind<TDirectoryEdit>(&TForm1::DirectoryEdit1), "DirectoryEdit1", "TabSheet1", {216, 40, 265, 21}, topAcross,
         home, QStringLiteral("Откуда брать файлы"), {}, 4},
        {kind<FileListBox>(&TForm1::ListBox1), "ListBox1", "TabSheet1", {0, 0, 209, 299}, dockLeft,
         {}, QStringLiteral("список файлов html"), {}, 5},
        {kind<QPushButton>(&TForm1::Button2), "Button2", "TabSheet1", {288, 200, 49, 25}, bottomLeft,
         QStringLiteral("Анализ"), QStringLiteral("Обработка файлов"), {}, 6},
        {kind<QCheckBox>(&TForm1::RenameCheckBox), "RenameCheckBox", "TabSheet1", {352, 203, 137, 17}, bottomLeft,
         QStringLiteral("Rename to digital name"), {}, {}, 7},
        {kind<TDirectoryEdit>(&TForm1::DirectoryEdit2), "DirectoryEdit2", "TabSheet1", {216, 248, 265, 21}, bottomAcross,
         home, QStringLiteral("Куда складывать файлы"), {}, 8},
        {kind<QCheckBox>(&TForm1::CheckBox1), "CheckBox1", "TabSheet1", {352, 224, 137, 17}, bottomLeft,
         QStringLiteral("Переложить в каталог"), {}, {}, 9},
        {kind<QPushButton>(&TForm1::Button3), "Button3", "TabSheet1", {384, 8, 97, 25}, topRight,
         QStringLiteral("Создать индекс"),
         QStringLiteral("положить index.html в соответствующий каталог. <title></title> не анализируется"),
         QStringLiteral("Создать индекс каталога, откуда брать файлы"), 10},
        {kind<QPushButton>(&TForm1::Button4), "Button4", "TabSheet1", {384, 276, 97, 25}, bottomRight,
         QStringLiteral("Создать индекс"), QStringLiteral("положить index.html в соответствующий каталог"),
         QStringLiteral("Создать индекс каталога, куда складывать файлы"), 11},
        // clang-format on
    }};
}

QWidget* TForm1::makeComponent(const ComponentDesign& component, int index)
{
    QWidget* parent = this;
    for (QWidget* const made : std::span(m_components).first(static_cast<size_t>(index))) {
        if (made->objectName() == QLatin1String(component.parent))
            parent = made;
    }
    QWidget* const control = component.make(*this, parent);
    control->setObjectName(QString::fromLatin1(component.name));
    if (!component.rect.isEmpty())
        control->setGeometry(scaledRect(component.rect, m_designScale));
    setCaption(control, component.caption);
    describe(control, component.caption, component.hint, component.spokenName);
    setTabOrderNumber(control, component.tabOrder);
    return control;
}

void TForm1::createComponents()
{
    const std::array<ComponentDesign, componentCount> components = design();
    for (int index = 0; index < componentCount; ++index)
        m_components[static_cast<size_t>(index)] =
            makeComponent(components[static_cast<size_t>(index)], index);
    widenForCaptions(components);
    m_pageLayout = new DesignLayout(TabSheet1, *this, designedClientSize(),
                                    scaledRect({0, 0, 490, 468}, m_designScale).size());
    for (int index = 0; index < componentCount; ++index) {
        QWidget* const control = m_components[static_cast<size_t>(index)];
        if (control->parentWidget() == TabSheet1)
            m_pageLayout->place(control, components[static_cast<size_t>(index)].placement);
    }
    setUpParticularComponents();
}

// What the table does not say: which component is the window's centre and its
// status bar, the page of the page control, and the text boxes' wrapping.
void TForm1::setUpParticularComponents()
{
    // "План" is an addition to the design: under "Анализ" and after it in the
    // focus chain, with no tab-order number of the design's own.
    PlanButton = new QPushButton(TabSheet1);
    PlanButton->setObjectName(QStringLiteral("PlanButton"));
    PlanButton->setGeometry(scaledRect({288, 225, 49, 23}, m_designScale));
    setCaption(PlanButton, QStringLiteral("План"));
    describe(PlanButton, QStringLiteral("План"),
             QStringLiteral("Показать, что сделает «Анализ», ничего не трогая"), {});
    m_pageLayout->place(PlanButton, {Dock::None, Anchor::Left | Anchor::Bottom});

    // "Следить за папкой", an addition too: left of the lower "Создать
    // индекс", after it in the focus chain.
    WatchCheckBox = new QCheckBox(TabSheet1);
    WatchCheckBox->setObjectName(QStringLiteral("WatchCheckBox"));
    WatchCheckBox->setGeometry(scaledRect({216, 270, 161, 15}, m_designScale));
    setCaption(WatchCheckBox, QStringLiteral("Следить за папкой"));
    describe(WatchCheckBox, QStringLiteral("Следить за папкой"),
             QStringLiteral("Раскладывать страницы, сохранённые в папку «Откуда брать файлы», "
                            "как только они дописаны"),
             {});
    m_pageLayout->place(WatchCheckBox, {Dock::None, Anchor::Left | Anchor::Bottom});

    // The newest-save rule, an addition too: under "Следить за папкой",
    // after "Переложить в каталог" in the focus chain, since it matters only
    // when moving.
    NewestCheckBox = new QCheckBox(TabSheet1);
    NewestCheckBox->setObjectName(QStringLiteral("NewestCheckBox"));
    NewestCheckBox->setGeometry(scaledRect({216, 285, 161, 15}, m_designScale));
    setCaption(NewestCheckBox, newestCaption);
    describe(NewestCheckBox, newestCaption,
             QStringLiteral("Если в архиве уже есть страница с тем же номером, оставить в архиве "
                            "более позднее сохранение, а более раннее или точный повтор "
                            "отправить в корзину"),
             {});
    m_pageLayout->place(NewestCheckBox, {Dock::None, Anchor::Left | Anchor::Bottom});

    setCentralWidget(PageControl1);
    PageControl1->addTab(TabSheet1, pageCaption);
    setStatusBar(StatusBar1);

    BodyMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    BodyMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BodyMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    BodyMemo->setTabChangesFocus(true); // Tab moves on, so the window is usable from the keyboard
    LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_saveLog = new QAction(QStringLiteral("Сохранить лог в файл…"), LogMemo);
    m_saveLog->setObjectName(QStringLiteral("SaveLogAction"));
    LogMemo->addMenuAction(m_saveLog);

    // Return and Enter press the focused button, as Space does.
    for (QPushButton* const button : {Button1, Button2, PlanButton, Button3, Button4})
        button->setAutoDefault(true);

    Label2->setAlignment(Qt::AlignCenter);
    Label1->setBuddy(forum_num);
    forum_num->setAccessibleName(Label1->text());
    DirectoryEdit1->browseButton()->setAccessibleName(
        QStringLiteral("Выбрать каталог, откуда брать файлы"));
    DirectoryEdit2->browseButton()->setAccessibleName(
        QStringLiteral("Выбрать каталог, куда складывать файлы"));

    // A screen reader reads a status bar by its children, and Qt paints the
    // bar's message on the bar itself: a label across the bar carries the
    // summary instead, and the bar's own text finds no room beside it.
    auto* const summary = new SummaryLabel(StatusBar1);
    summary->setObjectName(QStringLiteral("StatusSummary"));
    StatusBar1->addPermanentWidget(summary, 1);
    connect(StatusBar1, &QStatusBar::messageChanged, summary, &SummaryLabel::setFullText);
    UndoButton = addUndoButton(*StatusBar1);
}

void TForm1::chainFocusByTabOrder()
{
    std::vector<std::pair<int, QWidget*>> numbered;
    for (QWidget* const component : m_components) {
        if (component->parentWidget() == TabSheet1 && tabOrderNumber(component) >= 0)
            numbered.emplace_back(tabOrderNumber(component), component);
    }
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });

    // The page control comes first in the window; the page's controls follow it.
    QList<QWidget*> chain = focusWidgetsOf(PageControl1);
    for (const auto& [number, control] : numbered) {
        chain += focusWidgetsOf(control);
        if (control == Button2)
            chain += PlanButton;
        if (control == CheckBox1)
            chain += NewestCheckBox;
    }
    chain += WatchCheckBox;
    // The status bar's button comes after the page's controls.
    chain += UndoButton;
    for (qsizetype at = 1; at < chain.size(); ++at)
        QWidget::setTabOrder(chain[at - 1], chain[at]);
}

// The designed outer size less the classic frame, 4 pixels a side and a
// 23-pixel caption; the window manager adds its own frame around it.
// Label1's caption alone does not tell every font's and style's widths: where
// a caption needs more room than the scale gives its control, the whole
// window widens by that much, so that no caption is cut.
void TForm1::widenForCaptions(const std::array<ComponentDesign, componentCount>& components)
{
    double widthScale = m_designScale.width();
    for (int index = 0; index < componentCount; ++index) {
        const QRect designed = components[static_cast<size_t>(index)].rect;
        const int needed = captionWidthNeeded(m_components[static_cast<size_t>(index)], designed);
        // Both edges are rounded, so a scaled width can come out a pixel short.
        if (needed > scaledRect(designed, m_designScale).width())
            widthScale = std::max(widthScale, (needed + 1.0) / designed.width());
    }
    if (widthScale <= m_designScale.width())
        return;
    m_designScale.setWidth(widthScale);
    for (int index = 0; index < componentCount; ++index) {
        const QRect designed = components[static_cast<size_t>(index)].rect;
        if (!designed.isEmpty())
            m_components[static_cast<size_t>(index)]->setGeometry(
                scaledRect(designed, m_designScale));
    }
}

QSize TForm1::designedClientSize() const
{
    return scaledRect({0, 0, 498, 519}, m_designScale).size();
}

void TForm1::placeWindow()
{
    const QMargins classicFrame(4, 27, 4, 4);
    setMinimumSize(designedClientSize() + m_pageLayout->smallestGrowth());
    const QPoint designedPlace(508, 108);
    const QScreen* screen = QGuiApplication::screenAt(designedPlace);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect outer =
        placeOnScreen(QRect(designedPlace, designedClientSize().grownBy(classicFrame)),
                      screen->availableGeometry(), minimumSize().grownBy(classicFrame));
    move(outer.topLeft());
    resize(outer.size().shrunkBy(classicFrame));
}

void TForm1::connectEvents()
{
    connect(forum_num, &QLineEdit::textChanged, this, &TForm1::forum_numChange);
    connect(DirectoryEdit1, &TDirectoryEdit::textChanged, this, &TForm1::DirectoryEdit1Change);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(DirectoryEdit1, &TDirectoryEdit::returnPressed, this, &TForm1::Button1Click);
    connect(ListBox1, &FileListBox::selectionMadeByUser, this, &TForm1::ListBox1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(PlanButton, &QPushButton::clicked, this, &TForm1::PlanButtonClick);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(Button3); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button3Click(Button4); });
    connect(UndoButton, &QPushButton::clicked, this, &TForm1::UndoButtonClick);
    // The archive box's start text is no choice of the user's; a folder typed
    // or browsed for is, even the start folder itself.
    connect(DirectoryEdit2, &TDirectoryEdit::textChanged, this, [this] { m_archiveChosen = true; });
    connect(DirectoryEdit2, &TDirectoryEdit::folderChosen, this,
            [this] { m_archiveChosen = true; });
    connect(m_saveLog, &QAction::triggered, this, &TForm1::LogMemoSaveClick);
    connect(WatchCheckBox, &QCheckBox::clicked, this, &TForm1::WatchCheckBoxClick);
    // A watch files by the folders and the number it began with: a change
    // of either ends it.
    connect(DirectoryEdit2, &TDirectoryEdit::textChanged, this,
            [this] { stopWatching(QStringLiteral("изменён каталог архива")); });
    for (TDirectoryEdit* const folderBox : {DirectoryEdit1, DirectoryEdit2}) {
        const QString caption = folderBox->accessibleName();
        folderBox->setFolderBrowser(
            [this, caption](const QString& start) { return chooseFolder(caption, start); });
    }
}
