#include "TForm1.h"

#include "DockLayout.h"
#include "FileListBox.h"
#include "OverrideCursor.h"
#include "TDirectoryEdit.h"
#include "ToolTip.h"
#include "folders/FileListFill.h"
#include "folders/FolderIndex.h"
#include "pages/PageAnalysis.h"
#include "pages/PageCharset.h"
#include "pages/Trim.h"
#include "platform/PlatformError.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

TForm1* Form1 = nullptr;

void AddLog(const QString& Text)
{
    if (Form1 != nullptr)
        Form1->appendLog(Text);
}

namespace {

const QString noFolderText = QStringLiteral("Для начала работы укажите каталог с файлами");

// The window was laid out for a font whose text is 13 pixels high and in
// which the caption of Label1 is 119 pixels wide. Places and sizes grow with
// the font in use, each axis by its own measure, so that every caption fits
// and the controls keep their arrangement; they never shrink below the design.
constexpr int designedTextHeight = 13;
constexpr int designedLabel1Width = 119;
const QString label1Caption = QStringLiteral("Обработка тем форума");

QSizeF designScaleFor(const QFontMetrics& metrics)
{
    return {std::max(1.0, metrics.horizontalAdvance(label1Caption) / double(designedLabel1Width)),
            std::max(1.0, metrics.height() / double(designedTextHeight))};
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

// The hint shows as the tooltip; a screen reader names the control by its
// caption, or by its hint where it has none, and reads the hint as its
// description.
void describe(QWidget* control, const QString& caption, const QString& hint)
{
    if (!hint.isEmpty()) {
        control->setToolTip(plainToolTip(hint));
        control->setAccessibleDescription(hint);
    }
    control->setAccessibleName(caption.isEmpty() ? hint : caption);
}

void setTabOrderNumber(QWidget* control, int number)
{
    control->setProperty(tabOrderProperty, number);
}

int tabOrderNumber(const QObject* control)
{
    bool isNumber = false;
    const int number =
        control == nullptr ? 0 : control->property(tabOrderProperty).toInt(&isNumber);
    return isNumber ? number : -1;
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

// Turns a list's scrolling to its current item off while it lives, and
// scrolls to that item once at the end, errors included.
class ScrollOnceAtEnd {
public:
    explicit ScrollOnceAtEnd(QListWidget& list) : m_list(list), m_autoScroll(list.hasAutoScroll())
    {
        m_list.setAutoScroll(false);
    }
    ScrollOnceAtEnd(const ScrollOnceAtEnd&) = delete;
    ScrollOnceAtEnd& operator=(const ScrollOnceAtEnd&) = delete;
    ~ScrollOnceAtEnd()
    {
        m_list.setAutoScroll(m_autoScroll);
        if (QListWidgetItem* const current = m_list.currentItem())
            m_list.scrollToItem(current);
    }

private:
    QListWidget& m_list;
    const bool m_autoScroll;
};

} // namespace

// Holds back the log lines, the body text and the renamed items while a
// handler runs, and shows them when the outermost handler ends, on every way
// out, errors included.
class TForm1::HandlerScope {
public:
    explicit HandlerScope(TForm1& form) : m_form(form) { ++m_form.m_handlerDepth; }
    ~HandlerScope()
    {
        if (--m_form.m_handlerDepth == 0)
            m_form.showHeldBack();
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    TForm1& m_form;
};

TForm1::TForm1(std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), m_dialogs(std::move(dialogs)),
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
    // The controls outlive this object while Qt takes them down; none of
    // their signals may reach a handler by then.
    for (QWidget* const component : m_components)
        component->disconnect(this);
    if (Form1 == this)
        Form1 = nullptr;
}

template <typename Control>
Control* TForm1::makeControl(QWidget* parent, const char* name, const QRect& design)
{
    auto* const control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(scaledRect(design, m_designScale));
    return control;
}

void TForm1::createComponents()
{
    PageControl1 = makeControl<QTabWidget>(this, "PageControl1", {0, 0, 498, 496});
    setTabOrderNumber(PageControl1, 0);
    setCentralWidget(PageControl1);

    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    const QString pageCaption = QStringLiteral("Разбор и анализ тем форумов на Вельтрани, см. ");
    PageControl1->addTab(TabSheet1, pageCaption);
    describe(PageControl1, pageCaption, {});
    describe(TabSheet1, pageCaption, {});

    StatusBar1 = makeControl<QStatusBar>(this, "StatusBar1", {0, 496, 498, 23});
    describe(StatusBar1, QStringLiteral("Строка состояния"), {});
    setStatusBar(StatusBar1);

    BodyMemo = makeControl<QPlainTextEdit>(TabSheet1, "BodyMemo", {0, 312, 490, 156});
    BodyMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    BodyMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BodyMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    BodyMemo->setTabChangesFocus(true);
    describe(BodyMemo, {}, QStringLiteral("тело документа html"));
    setTabOrderNumber(BodyMemo, 0);

    Label2 = makeControl<QLabel>(TabSheet1, "Label2", {0, 299, 490, 13});
    Label2->setText(QStringLiteral("Тело документа"));
    Label2->setAlignment(Qt::AlignCenter);
    describe(Label2, Label2->text(), {});

    Button1 = makeControl<QPushButton>(TabSheet1, "Button1", {216, 200, 65, 25});
    Button1->setText(QStringLiteral("Заполнить"));
    describe(Button1, Button1->text(), QStringLiteral("Заполнить список файлов"));
    setTabOrderNumber(Button1, 1);

    LogMemo = makeControl<QPlainTextEdit>(TabSheet1, "LogMemo", {216, 72, 265, 121});
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogMemo->setTabChangesFocus(true);
    describe(LogMemo, {}, QStringLiteral("лог работы программы"));
    setTabOrderNumber(LogMemo, 2);

    forum_num = makeControl<QLineEdit>(TabSheet1, "forum_num", {344, 11, 33, 21});
    forum_num->setText(QStringLiteral("9"));
    describe(forum_num, {}, QStringLiteral("Темы какого форума обрабатываем"));
    setTabOrderNumber(forum_num, 3);

    Label1 = makeControl<QLabel>(TabSheet1, "Label1", {216, 14, 119, 13});
    Label1->setText(label1Caption);
    Label1->setBuddy(forum_num);
    describe(Label1, Label1->text(), {});

    DirectoryEdit1 = makeControl<TDirectoryEdit>(TabSheet1, "DirectoryEdit1", {216, 40, 265, 21});
    DirectoryEdit1->setText(QDir::homePath());
    DirectoryEdit1->describe(QStringLiteral("Откуда брать файлы"),
                             QStringLiteral("Откуда брать файлы"));
    setTabOrderNumber(DirectoryEdit1, 4);

    ListBox1 = makeControl<FileListBox>(TabSheet1, "ListBox1", {0, 0, 209, 299});
    describe(ListBox1, {}, QStringLiteral("список файлов html"));
    setTabOrderNumber(ListBox1, 5);

    Button2 = makeControl<QPushButton>(TabSheet1, "Button2", {288, 200, 49, 25});
    Button2->setText(QStringLiteral("Анализ"));
    describe(Button2, Button2->text(), QStringLiteral("Обработка файлов"));
    setTabOrderNumber(Button2, 6);

    RenameCheckBox = makeControl<QCheckBox>(TabSheet1, "RenameCheckBox", {352, 203, 137, 17});
    RenameCheckBox->setText(QStringLiteral("Rename to digital name"));
    describe(RenameCheckBox, RenameCheckBox->text(), {});
    setTabOrderNumber(RenameCheckBox, 7);

    DirectoryEdit2 = makeControl<TDirectoryEdit>(TabSheet1, "DirectoryEdit2", {216, 248, 265, 21});
    DirectoryEdit2->setText(QDir::homePath());
    DirectoryEdit2->describe(QStringLiteral("Куда складывать файлы"),
                             QStringLiteral("Куда складывать файлы"));
    setTabOrderNumber(DirectoryEdit2, 8);

    CheckBox1 = makeControl<QCheckBox>(TabSheet1, "CheckBox1", {352, 224, 137, 17});
    CheckBox1->setText(QStringLiteral("Переложить в каталог"));
    describe(CheckBox1, CheckBox1->text(), {});
    setTabOrderNumber(CheckBox1, 9);

    Button3 = makeControl<QPushButton>(TabSheet1, "Button3", {384, 8, 97, 25});
    Button3->setText(QStringLiteral("Создать индекс"));
    describe(Button3, Button3->text(),
             QStringLiteral("положить index.html в соответствующий каталог. <title></title> не "
                            "анализируется"));
    setTabOrderNumber(Button3, 10);

    Button4 = makeControl<QPushButton>(TabSheet1, "Button4", {384, 276, 97, 25});
    Button4->setText(QStringLiteral("Создать индекс"));
    describe(Button4, Button4->text(),
             QStringLiteral("положить index.html в соответствующий каталог"));
    setTabOrderNumber(Button4, 11);

    auto* const docking = new DockLayout(TabSheet1);
    docking->addDocked(BodyMemo, DockLayout::Edge::Bottom);
    docking->addDocked(Label2, DockLayout::Edge::Bottom);
    docking->addDocked(ListBox1, DockLayout::Edge::Left);

    m_components = {PageControl1,   TabSheet1,      StatusBar1, BodyMemo,       Label2,   Button1,
                    LogMemo,        forum_num,      Label1,     DirectoryEdit1, ListBox1, Button2,
                    RenameCheckBox, DirectoryEdit2, CheckBox1,  Button3,        Button4};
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
    for (const auto& [number, control] : numbered)
        chain += focusWidgetsOf(control);
    for (qsizetype at = 1; at < chain.size(); ++at)
        QWidget::setTabOrder(chain[at - 1], chain[at]);
}

void TForm1::placeWindow()
{
    // The designed outer size less the classic frame, 4 pixels a side and a
    // 23-pixel caption; the window manager adds its own frame around it.
    move(508, 108);
    resize(scaledRect({0, 0, 498, 519}, m_designScale).size());
}

void TForm1::connectEvents()
{
    connect(forum_num, &QLineEdit::textChanged, this, &TForm1::forum_numChange);
    connect(DirectoryEdit1, &TDirectoryEdit::textChanged, this, &TForm1::DirectoryEdit1Change);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ListBox1, &FileListBox::selectionMadeByUser, this, &TForm1::ListBox1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(Button3); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button3Click(Button4); });
    for (TDirectoryEdit* const folderBox : {DirectoryEdit1, DirectoryEdit2}) {
        const QString caption = folderBox->accessibleName();
        folderBox->setFolderBrowser(
            [this, caption](const QString& start) { return chooseFolder(caption, start); });
    }
}

void TForm1::appendLog(const QString& line)
{
    if (m_handlerDepth > 0)
        m_heldBackLog += line + QLatin1Char('\n');
    else
        LogMemo->appendPlainText(line);
}

void TForm1::showHeldBack()
{
    if (!m_heldBackLog.isEmpty()) {
        m_heldBackLog.chop(1);
        LogMemo->appendPlainText(m_heldBackLog);
        m_heldBackLog.clear();
    }
    // A renamed item makes the list lay its items out again before the next
    // selection is drawn; renaming them one by one between selections would
    // lay out the whole list once per page.
    for (const auto& [row, text] : m_heldBackRenames) {
        if (QListWidgetItem* const item = ListBox1->item(row))
            item->setText(text);
    }
    m_heldBackRenames.clear();
    if (m_heldBackPage) {
        BodyMemo->setPlainText(decodePageText(*m_heldBackPage));
        m_heldBackPage.reset();
    }
}

template <typename Body> void TForm1::runHandler(Body&& body)
{
    try {
        const HandlerScope scope(*this);
        std::forward<Body>(body)();
    } catch (const PlatformError& error) {
        showErrorReport(error.message());
    } catch (const std::exception& error) {
        showErrorReport(QString::fromLocal8Bit(error.what()));
    }
}

void TForm1::showMessage(const QString& text)
{
    showHeldBack();
    const OverrideCursor normal(Qt::ArrowCursor);
    m_dialogs->message(this, text);
}

bool TForm1::askToConfirm(const QString& text)
{
    showHeldBack();
    const OverrideCursor normal(Qt::ArrowCursor);
    return m_dialogs->confirm(this, text);
}

void TForm1::showErrorReport(const QString& text)
{
    showHeldBack();
    const OverrideCursor normal(Qt::ArrowCursor);
    m_dialogs->errorReport(this, withFullStop(text));
}

QString TForm1::chooseFolder(const QString& caption, const QString& start)
{
    const OverrideCursor normal(Qt::ArrowCursor);
    return m_dialogs->chooseFolder(this, caption, start);
}

void TForm1::FormCreate()
{
    LogMemo->clear();
}

void TForm1::FormDestroy()
{
    // Nothing persists from one run to the next, so there is nothing to save.
}

void TForm1::forum_numChange()
{
    // The number is read by each operation when it runs.
}

void TForm1::DirectoryEdit1Change()
{
    ListBox1->clear();
}

void TForm1::Button1Click()
{
    runHandler([this] {
        const OverrideCursor busy(Qt::WaitCursor);
        FileListFill fill = FillFileList(forum_num->text(), DirectoryEdit1->text(), AddLog);
        if (!fill.refusal.isEmpty()) {
            showMessage(fill.refusal);
            return;
        }
        ListBox1->clear();
        ListBox1->addItems(std::move(fill.names));
    });
}

void TForm1::analyseSelectedPage()
{
    const int row = ListBox1->selectedRow();
    if (row < 0)
        return;
    PageAnalysisInput input;
    input.sourceFolder = DirectoryEdit1->text();
    input.itemName = ListBox1->item(row)->text();
    input.forumNumber = forum_num->text();
    input.renameToDigitalName = RenameCheckBox->isChecked();
    input.moveToFolder = CheckBox1->isChecked();
    input.destinationFolder = DirectoryEdit2->text();

    PageAnalysis analysis = AnalysePage(input, AddLog);
    m_heldBackPage = std::move(analysis.pageText);
    if (analysis.renamedItemText)
        m_heldBackRenames.emplace_back(row, std::move(*analysis.renamedItemText));
}

void TForm1::ListBox1Click()
{
    runHandler([this] {
        const OverrideCursor busy(Qt::WaitCursor);
        analyseSelectedPage();
    });
}

void TForm1::Button2Click()
{
    runHandler([this] {
        const OverrideCursor busy(Qt::WaitCursor);
        // Scrolling to every item in turn would cost more than analysing a
        // small page, and nothing is painted until the batch ends: the list
        // scrolls once, to the item where the batch stopped.
        const ScrollOnceAtEnd scroll(*ListBox1);
        const int count = ListBox1->count();
        for (int row = 0; row < count; ++row) {
            ListBox1->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            analyseSelectedPage();
        }
    });
}

void TForm1::Button3Click(QObject* Sender)
{
    runHandler([this, Sender] {
        const OverrideCursor busy(Qt::WaitCursor);
        FolderIndexInput input;
        input.dateText = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
        input.forumNumber = forum_num->text();
        switch (tabOrderNumber(Sender)) {
        case 10:
            input.folder = DirectoryEdit1->text();
            input.linkText = IndexLinkText::BaseName;
            break;
        case 11:
            input.folder = DirectoryEdit2->text();
            input.linkText = IndexLinkText::PageTitle;
            break;
        default:
            return;
        }
        if (Trim(input.folder).isEmpty()) {
            showMessage(noFolderText);
            return;
        }
        if (FolderIndexExists(input.folder) &&
            !askToConfirm(QStringLiteral("Индексный файл уже существует. Продолжать все равно?")))
            return;
        WriteFolderIndex(input, AddLog);
    });
}
