#pragma once

#include "Clock.h"
#include "Dialogs.h"
#include "HeldBack.h"
#include "UndoButton.h"
#include "folders/FolderIndex.h"
#include "pages/FilingRecord.h"

#include <QMainWindow>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct BatchTally;
struct PageAnalysis;
struct PageFiling;
struct PlannedPage;
struct StartCommand;
class DesignLayout;
class FileListBox;
class FolderWatch;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class LogView;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class TDirectoryEdit;

// The dynamic property that holds a control's tab-order number. The focus
// chain follows the numbers, and the index buttons' handler tells the two
// buttons apart by them.
inline constexpr char tabOrderProperty[] = "tabOrder";

// A control's tab-order number, or -1 for one without.
int tabOrderNumber(const QObject* control);

// The program's one window. Each handler reads its controls, runs one core
// operation and shows what came back. A platform error inside a handler ends
// the handler and shows as the error report; the window then takes the next
// event.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(std::unique_ptr<Dialogs> dialogs = std::make_unique<QtDialogs>(),
                    std::unique_ptr<Clock> clock = std::make_unique<SystemClock>(),
                    QWidget* parent = nullptr);
    ~TForm1() override;

    static constexpr int componentCount = 17;
    // The components in the order the window was designed with.
    const std::array<QWidget*, componentCount>& Components() const { return m_components; }

    // Appends one line to the log. Inside a handler the lines are held back
    // and shown in one go when it ends, before a box opens, or when long work
    // brings the window up to date, and so are the body text and renamed
    // items: a long batch pays for a few updates, not one per page.
    void appendLog(const QString& line);

    void FormCreate();
    void FormDestroy();
    void forum_numChange();
    void DirectoryEdit1Change();
    void Button1Click();
    void ListBox1Click();
    void Button2Click();
    // Shows what Button2Click would do now, touching nothing, and runs it on request.
    void PlanButtonClick();
    void Button3Click(QObject* Sender);
    void UndoButtonClick();
    // Starts or stops watching the source folder for pages saved into it.
    void WatchCheckBoxClick(bool checked);
    // The log box's "Сохранить лог в файл…": the whole log into a file the user names.
    void LogMemoSaveClick();
    // Sets the controls to what the command line gave, as if typed and
    // ticked; once the window is up, names the bad values in a message box
    // and starts the watch asked for as a click on WatchCheckBox does.
    void applyStartCommand(const StartCommand& command);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct ComponentDesign;
    // Makes a component of its kind, keeps it in its member and hands it back.
    using ComponentMaker = std::function<QWidget*(TForm1& form, QWidget* parent)>;
    template <typename Control> static ComponentMaker kind(Control* TForm1::*member);
    static std::array<ComponentDesign, componentCount> design();

    QWidget* makeComponent(const ComponentDesign& design, int index);
    void createComponents();
    void widenForCaptions(const std::array<ComponentDesign, componentCount>& components);
    void setUpParticularComponents();
    QSize designedClientSize() const;
    void placeWindow();
    void chainFocusByTabOrder();
    void connectEvents();

    void runHandler(const std::function<void()>& body);
    void bringUpToDate();
    PageFiling filingFromControls() const;
    // Settles the destination with the user before any page is touched.
    bool settleDestination(PageFiling& filing);
    enum class BatchOrigin { Button, Watch };
    void analyseRows(const PageFiling& filing, const std::vector<int>& rows, BatchOrigin origin);
    void finishBatchLog(const BatchTally& tally, const QString& summary);
    // Whether the page went to the destination folder.
    bool analysePage(const PageFiling& filing, int row, BatchTally& tally, FilingRecord& filed);
    // Shows and records a page's analysis; whether the page moved away.
    bool takeAnalysis(int row, PageAnalysis analysis, BatchTally& tally, FilingRecord& filed);
    void keepFiling(FilingRecord filed, QString what);
    // Writes again the indexes this run wrote of the folders a filing or an
    // undo changed, so that none is left out of date unsaid.
    void refreshIndexes(const FilingRecord& changed);
    QString todayText() const;
    void startWatching();
    // Ends the watch, if one runs, and says why in the log.
    void stopWatching(const QString& why);
    void fileArrivedPages(const QStringList& names);
    // The plan of the listed pages; nothing when refused or stopped.
    std::optional<std::vector<PlannedPage>> planFromControls();
    void showHeldBack();

    void showMessage(const QString& text);
    bool askToConfirm(const QString& text);
    void showErrorReport(const QString& text);
    QString chooseFolder(const QString& caption, const QString& start);
    QString chooseSaveFile(const QString& caption, const QString& start);

    std::unique_ptr<Dialogs> m_dialogs;
    std::unique_ptr<Clock> m_clock;
    QSizeF m_designScale; // how much larger than designed the font makes the window
    int m_handlerDepth = 0;
    bool m_closeRequested = false; // while a handler runs
    HeldBack m_heldBack;
    std::vector<UndoStep> m_undoSteps; // what UndoButton puts back, the last at the end
    bool m_archiveChosen = false;      // the user set DirectoryEdit2 in this run
    std::vector<FolderIndexInput> m_writtenIndexes; // by this run, the date left to each writing

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QPlainTextEdit* BodyMemo = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1 = nullptr;
    LogView* LogMemo = nullptr;
    QLineEdit* forum_num = nullptr;
    QLabel* Label1 = nullptr;
    TDirectoryEdit* DirectoryEdit1 = nullptr;
    FileListBox* ListBox1 = nullptr;
    QPushButton* Button2 = nullptr;
    QCheckBox* RenameCheckBox = nullptr;
    TDirectoryEdit* DirectoryEdit2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* UndoButton = nullptr;    // in the status bar, beside the summary
    QPushButton* PlanButton = nullptr;    // under Button2, after it in the focus chain
    QCheckBox* WatchCheckBox = nullptr;   // left of Button4, after it in the focus chain
    QCheckBox* NewestCheckBox = nullptr;  // under WatchCheckBox, after CheckBox1 in the focus chain
    std::unique_ptr<FolderWatch> m_watch; // while WatchCheckBox is ticked
    QAction* m_saveLog = nullptr;         // in the log box's context menu
    std::array<QWidget*, componentCount> m_components{};
    DesignLayout* m_pageLayout = nullptr;
};

// The main window while it lives, and null otherwise.
extern TForm1* Form1;

// Appends a line to the log of the main window.
void AddLog(const QString& Text);
