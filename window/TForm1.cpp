#include "TForm1.h"

#include "FileListBox.h"
#include "FolderWatch.h"
#include "LogView.h"
#include "OverrideCursor.h"
#include "PageBodyView.h"
#include "PlanDialog.h"
#include "TDirectoryEdit.h"
#include "UndoButton.h"
#include "WorkProgress.h"
#include "WorkSummary.h"
#include "folders/FileListFill.h"
#include "folders/FilingUndo.h"
#include "folders/FolderIndex.h"
#include "folders/IndexRefresh.h"
#include "folders/InterruptedMoves.h"
#include "folders/ListedPageFiles.h"
#include "folders/MissingFolder.h"
#include "folders/PageFileScan.h"
#include "pages/FilingPlan.h"
#include "pages/ForumCensus.h"
#include "pages/GroupedFiling.h"
#include "pages/PageAnalysis.h"
#include "pages/PageCharset.h"
#include "pages/PageFiling.h"
#include "platform/PlatformError.h"
#include "platform/TextFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>

#include <algorithm>
#include <exception>
#include <numeric>
#include <utility>
#include <vector>

// The window's handlers: each reads its controls, runs one core operation and
// shows what came back. Its design, the controls and their places, is in
// TForm1Design.cpp.

TForm1* Form1 = nullptr;

void AddLog(const QString& Text)
{
    if (Form1 != nullptr)
        Form1->appendLog(Text);
}

namespace {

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

// The text of the error being handled, as its report will show it.
QString currentErrorText()
{
    try {
        throw;
    } catch (const PlatformError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return {};
    }
}

} // namespace

void TForm1::appendLog(const QString& line)
{
    if (m_handlerDepth > 0)
        m_heldBack.addLogLine(line);
    else
        LogMemo->appendLines(line);
}

void TForm1::showHeldBack()
{
    if (const QString lines = m_heldBack.takeLogText(); !lines.isEmpty())
        LogMemo->appendLines(lines);
    // A renamed item makes the list lay its items out again before the next
    // selection is drawn; renaming them one by one between selections would
    // lay out the whole list once per page. An item that leaves the list is
    // not renamed first.
    const std::vector<int> leaving = m_heldBack.takeLeavingRows();
    for (const auto& [row, text] : m_heldBack.takeRenames()) {
        if (std::binary_search(leaving.begin(), leaving.end(), row))
            continue;
        if (QListWidgetItem* const item = ListBox1->item(row))
            item->setText(text);
    }
    ListBox1->takeOutRows(leaving);
    if (const std::optional<HeldBack::Page> page = m_heldBack.takePage())
        showPageText(*BodyMemo, decodePageText(page->text, page->charset));
}

// What a handler holds back is shown when the outermost handler ends, or
// before its error report: never while an exception unwinds, where a failure
// to show it would end the program.
void TForm1::runHandler(const std::function<void()>& body)
{
    {
        ++m_handlerDepth;
        const auto leave = qScopeGuard([this]() noexcept { --m_handlerDepth; });
        try {
            body();
            if (m_handlerDepth == 1)
                showHeldBack();
        } catch (const PlatformError& error) {
            showErrorReport(error.message());
        } catch (const std::exception& error) {
            showErrorReport(QString::fromLocal8Bit(error.what()));
        }
    }
    if (m_handlerDepth == 0 && std::exchange(m_closeRequested, false))
        close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Work in progress stops after the file at hand, and the window closes then.
    if (m_handlerDepth > 0) {
        m_closeRequested = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TForm1::bringUpToDate()
{
    showHeldBack();
    if (QListWidgetItem* const current = ListBox1->currentItem())
        ListBox1->scrollToItem(current);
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
    // The report matters more than what led to it: what cannot be shown (the
    // memory has run out) is dropped.
    try {
        showHeldBack();
    } catch (const std::exception&) {
        m_heldBack.clear();
    }
    const OverrideCursor normal(Qt::ArrowCursor);
    m_dialogs->errorReport(this, withFullStop(text));
}

QString TForm1::chooseFolder(const QString& caption, const QString& start)
{
    const OverrideCursor normal(Qt::ArrowCursor);
    return m_dialogs->chooseFolder(this, caption, start);
}

QString TForm1::chooseSaveFile(const QString& caption, const QString& start)
{
    const OverrideCursor normal(Qt::ArrowCursor);
    return m_dialogs->chooseSaveFile(this, caption, start);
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
    // The number is read by each operation when it runs; a watch files by
    // the number it began with, so it ends.
    stopWatching(QStringLiteral("изменён номер форума"));
}

void TForm1::DirectoryEdit1Change()
{
    stopWatching(QStringLiteral("изменена папка, откуда брать файлы"));
    ListBox1->clear();
}

void TForm1::Button1Click()
{
    runHandler([this] {
        const OverrideCursor busy(Qt::WaitCursor);
        FileListFill fill = FillFileList(forum_num->text(), DirectoryEdit1->text(), AddLog,
                                         m_archiveChosen ? DirectoryEdit2->text() : QString());
        if (fill.refusal) {
            StatusBar1->clearMessage();
            showMessage(*fill.refusal);
            return;
        }
        ListBox1->clear();
        StatusBar1->showMessage(fillSummary(fill.names.size()));
        ListBox1->addItems(std::move(fill.names));
    });
}

PageFiling TForm1::filingFromControls() const
{
    PageFilingChoice choice;
    choice.sourceFolder = DirectoryEdit1->text();
    choice.forumNumber = forum_num->text();
    choice.renameToDigitalName = RenameCheckBox->isChecked();
    choice.moveToFolder = CheckBox1->isChecked();
    choice.destinationFolder = DirectoryEdit2->text();
    choice.destinationChosen = m_archiveChosen;
    choice.newestSaveToTrash = NewestCheckBox->isChecked();
    return PlanPageFiling(choice);
}

// A destination not chosen is asked for, and a missing one offered to be
// made; false when the filing must not start. Choosing or making the folder
// goes on with the filing the user asked for.
bool TForm1::settleDestination(PageFiling& filing)
{
    using Remedy = DestinationRefusal::Remedy;
    for (std::optional<DestinationRefusal> refusal = DestinationRefusalOf(filing); refusal;
         refusal = DestinationRefusalOf(filing)) {
        StatusBar1->clearMessage();
        if (refusal->remedy == Remedy::None) {
            showMessage(refusal->text);
            return false;
        }
        if (!askToConfirm(refusal->text))
            return false;
        if (refusal->remedy == Remedy::ChooseFolder) {
            if (!DirectoryEdit2->browse())
                return false;
        } else if (const std::optional<QString> failure =
                       MakeDestinationFolder(filing.destinationFolder)) {
            showMessage(*failure);
            return false;
        }
        filing = filingFromControls();
    }
    return true;
}

// The batch's summary is also its last line in the log, after the pages
// that were not filed, if any, so that they are found together.
void TForm1::finishBatchLog(const BatchTally& tally, const QString& summary)
{
    StatusBar1->showMessage(summary);
    // A batch over an empty list did nothing to tell.
    if (tally.analysed == 0)
        return;
    for (const QString& line : tally.notFiledLines())
        AddLog(line);
    AddLog(summary);
}

bool TForm1::analysePage(const PageFiling& filing, int row, BatchTally& tally, FilingRecord& filed)
{
    ++tally.analysed;
    const QString savedName = ListBox1->item(row)->text();
    return takeAnalysis(row, AnalysePage(filing, savedName, AddLog), tally, filed);
}

bool TForm1::takeAnalysis(int row, PageAnalysis analysis, BatchTally& tally, FilingRecord& filed)
{
    tally.count(analysis, ListBox1->item(row)->text());
    if (analysis.filed)
        filed.pages.push_back(std::move(*analysis.filed));
    m_heldBack.setPage({std::move(analysis.pageText), analysis.charset});
    const bool gone = analysis.moved || analysis.trashed;
    // Renamed but left in a watched folder, it is no arrival: filed again,
    // it would go without the folders named after its saved name.
    if (analysis.renamedItemText && !gone && m_watch && m_watch->folder() == filed.sourceFolder)
        m_watch->leaveAlone({*analysis.renamedItemText});
    if (analysis.renamedItemText)
        m_heldBack.renameItem(row, std::move(*analysis.renamedItemText));
    return gone;
}

void TForm1::ListBox1Click()
{
    runHandler([this] {
        const OverrideCursor busy(Qt::WaitCursor);
        if (const int row = ListBox1->selectedRow(); row >= 0) {
            PageFiling filing = filingFromControls();
            if (!settleDestination(filing))
                return;
            BatchTally tally;
            FilingRecord filed{filing.sourceFolder, {}};
            const QString savedName = ListBox1->item(row)->text();
            const bool moved = analysePage(filing, row, tally, filed);
            keepFiling(std::move(filed), QStringLiteral("файл ") + savedName);
            if (moved) {
                m_heldBack.takeOutRows({row});
                showHeldBack();
                StatusBar1->showMessage(movedAwaySummary(ListBox1->count()));
            }
        }
    });
}

void TForm1::Button2Click()
{
    runHandler([this] {
        const OverrideCursor busy(Qt::WaitCursor);
        std::vector<int> rows(std::size_t(ListBox1->count()));
        std::iota(rows.begin(), rows.end(), 0);
        PageFiling filing = filingFromControls();
        // Settled before any page is touched; an empty list touches none.
        if (!rows.empty() && !settleDestination(filing))
            return;
        analyseRows(filing, rows, BatchOrigin::Button);
    });
}

// The batch over some of the list's rows, in their order: "Анализ" takes
// them all, the watch the pages that arrived.
void TForm1::analyseRows(const PageFiling& filing, const std::vector<int>& rows, BatchOrigin origin)
{
    // Scrolling to every item in turn would cost more than analysing a
    // small page: the list scrolls when the window is brought up to date,
    // and at the end to the item where the batch stopped.
    const ScrollOnceAtEnd scroll(*ListBox1);
    const auto count = int(rows.size());
    ForumCensus census(forum_num->text());
    if (count > 0)
        if (const std::optional<QString> destination = DestinationLogLine(filing))
            AddLog(*destination);
    // What a killed run left is told at every batch, pages listed or none;
    // the watch's bursts leave that to the batches the user starts.
    if (origin == BatchOrigin::Button || count > 0)
        LogInterruptedMovesBeforeBatch(filing, AddLog);
    // Selecting an item costs about as much as analysing a small page,
    // and nothing is painted between two updates of the window: the item
    // at hand is selected when the window is brought up to date and where
    // the batch ends, errors included, so the selection moves as before.
    int atHand = -1;
    const auto selectAtHand = [this, &atHand] {
        if (atHand >= 0)
            ListBox1->setCurrentRow(atHand, QItemSelectionModel::ClearAndSelect);
    };
    WorkProgress progress(
        *this, *m_clock, count,
        [this, &rows](int done) {
            return QStringLiteral("Анализ: ") + ListBox1->item(rows[std::size_t(done - 1)])->text();
        },
        [this, &selectAtHand] {
            selectAtHand();
            bringUpToDate();
        });
    BatchTally tally;
    FilingRecord filed{filing.sourceFolder, {}};
    const QString step = origin == BatchOrigin::Watch ? QStringLiteral("слежение за папкой")
                                                      : QStringLiteral("анализ");
    bool stopped = false;
    // The pages moved away leave the list once the batch ends, however it
    // ends: taken out on the way, they would shift the rows still to come.
    std::vector<int> moved;
    // Onto another file system the pages' moves wait in groups; a stop
    // comes after the group at hand is made and logged.
    GroupedFiling grouped(filing, AddLog);
    try {
        for (int done = 0; done < count; ++done) {
            const int row = rows[std::size_t(done)];
            atHand = row;
            ++tally.analysed;
            const QString name = ListBox1->item(row)->text();
            try {
                grouped.analyse(name, [&, row](PageAnalysis analysis) {
                    census.count(analysis);
                    if (takeAnalysis(row, std::move(analysis), tally, filed))
                        moved.push_back(row);
                });
            } catch (...) {
                // The watch works unattended: a page it cannot read is told
                // in the log, and the pages after it are filed all the same.
                if (origin != BatchOrigin::Watch)
                    throw;
                const QString error = currentErrorText();
                tally.countError(name, error);
                AddLog(QStringLiteral("ошибка: ") + error);
            }
            if ((!progress.goOn(done + 1) || m_closeRequested) && done + 1 < count) {
                grouped.commit();
                stopped = true;
                break;
            }
        }
        grouped.commit();
        if (const std::optional<QString> line = census.noPageOfTheForumLine())
            AddLog(*line);
    } catch (...) {
        // A page that cannot be analysed raises only once the group
        // before it is made and logged.
        selectAtHand();
        tally.countError(ListBox1->item(atHand)->text(), currentErrorText());
        std::sort(moved.begin(), moved.end());
        m_heldBack.takeOutRows(std::move(moved));
        finishBatchLog(tally, tally.summary());
        keepFiling(std::move(filed), step);
        throw;
    }
    keepFiling(std::move(filed), step);
    selectAtHand();
    std::sort(moved.begin(), moved.end());
    m_heldBack.takeOutRows(std::move(moved));
    finishBatchLog(tally, stopped ? tally.stoppedSummary(count) : tally.summary());
}

std::optional<std::vector<PlannedPage>> TForm1::planFromControls()
{
    const OverrideCursor busy(Qt::WaitCursor);
    const int count = ListBox1->count();
    PageFiling filing = filingFromControls();
    // The archive is settled as for the batch, before any page is read.
    if (count > 0 && !settleDestination(filing))
        return std::nullopt;
    WorkProgress progress(
        *this, *m_clock, count,
        [this](int done) { return QStringLiteral("План: ") + ListBox1->item(done - 1)->text(); },
        [this] { showHeldBack(); });
    FilingPlanner planner(filing);
    std::vector<PlannedPage> pages;
    pages.reserve(std::size_t(count));
    for (int row = 0; row < count; ++row) {
        pages.push_back(planner.plan(ListBox1->item(row)->text()));
        if ((!progress.goOn(row + 1) || m_closeRequested) && row + 1 < count)
            return std::nullopt;
    }
    return pages;
}

void TForm1::PlanButtonClick()
{
    std::optional<std::vector<PlannedPage>> pages;
    runHandler([this, &pages] { pages = planFromControls(); });
    if (!pages)
        return;
    PlanDialog dialog(*pages, this);
    pages.reset(); // the dialog's table holds what it shows
    if (dialog.exec() == QDialog::Accepted)
        Button2Click();
}

void TForm1::Button3Click(QObject* Sender)
{
    runHandler([this, Sender] {
        const OverrideCursor busy(Qt::WaitCursor);
        FolderIndexInput input;
        input.dateText = todayText();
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
        StatusBar1->clearMessage();
        if (const std::optional<QString> refusal = MissingFolderRefusal(input.folder)) {
            showMessage(*refusal);
            return;
        }
        // Before the confirmation, so that no one is asked to replace a page.
        if (const std::optional<QString> foreign = ForeignIndexRefusal(input.folder)) {
            showMessage(*foreign);
            return;
        }
        if (FolderIndexExists(input.folder) &&
            !askToConfirm(QStringLiteral("Индексный файл уже существует. Продолжать все равно?")))
            return;
        bool stopped = false;
        qsizetype pagesDone = 0;
        qsizetype pages = 0;
        WorkProgress progress(
            *this, *m_clock, 0,
            [path = FolderIndexPath(input.folder)](int) {
                return QStringLiteral("Создание индекса: ") + path;
            },
            [this] { showHeldBack(); });
        const auto pace = [&](qsizetype done, qsizetype total) {
            pagesDone = done;
            pages = total;
            progress.setTotal(int(total));
            stopped = (!progress.goOn(int(done)) || m_closeRequested) && done < total;
            return !stopped;
        };
        FolderIndexOutcome outcome = FolderIndexOutcome::Written;
        try {
            outcome = WriteFolderIndex(input, AddLog, pace);
        } catch (...) {
            StatusBar1->showMessage(indexNotWrittenSummary());
            throw;
        }
        if (outcome == FolderIndexOutcome::NotAnIndex) {
            StatusBar1->showMessage(indexNotWrittenSummary());
            showMessage(foreignIndexText);
        } else if (stopped) {
            AddLog(indexStoppedSummary(pagesDone, pages));
            StatusBar1->showMessage(indexStoppedSummary(pagesDone, pages));
        } else {
            StatusBar1->showMessage(indexSummary(FolderIndexPath(input.folder), pages));
            rememberIndex(m_writtenIndexes, input);
        }
    });
}

// A filing that renamed or moved nothing is no step to put back.
void TForm1::keepFiling(FilingRecord filed, QString what)
{
    if (filed.pages.empty())
        return;
    refreshIndexes(filed);
    m_undoSteps.push_back({std::move(filed), std::move(what)});
    showWhatUndoPutsBack(*UndoButton, m_undoSteps);
}

// Today's date as an index's heading shows it, in the user's short format.
QString TForm1::todayText() const
{
    return QLocale::system().toString(m_clock->today(), QLocale::ShortFormat);
}

void TForm1::refreshIndexes(const FilingRecord& changed)
{
    for (const FolderIndexInput& written : indexesToRefresh(m_writtenIndexes, changed)) {
        FolderIndexInput input = written;
        input.dateText = todayText();
        refreshIndex(input, AddLog);
    }
}

void TForm1::UndoButtonClick()
{
    runHandler([this] {
        const OverrideCursor busy(Qt::WaitCursor);
        // Kept until the end: after an error, a page already back is found
        // gone from where it was filed and stays, as it should.
        if (m_undoSteps.empty())
            return;
        const FilingRecord record = m_undoSteps.back().record;
        const auto pages = qsizetype(record.pages.size());
        qsizetype stoppedAfter = 0;
        WorkProgress progress(
            *this, *m_clock, int(pages),
            [&record, pages](int done) {
                return QStringLiteral("Возврат: ") +
                       record.pages[std::size_t(pages - done)].moves.front().filedPath;
            },
            [this] { showHeldBack(); });
        const auto pace = [&](qsizetype done, qsizetype total) {
            const bool goOn = progress.goOn(int(done)) && !m_closeRequested;
            if (!goOn && done < total)
                stoppedAfter = done;
            return goOn;
        };
        FilingUndo undo = PutFilingBack(record, AddLog, pace);
        if (undo.returned > 0)
            refreshIndexes(record);
        // What comes back into a watched folder is no new arrival to file.
        if (m_watch && m_watch->folder() == record.sourceFolder) {
            QStringList returned;
            for (const FiledPage& page : record.pages)
                returned << QFileInfo(page.moves.front().originalPath).fileName();
            m_watch->leaveAlone(returned);
        }
        // A step stopped part way keeps what it did not reach; one gone
        // through is done, whatever stayed where it was filed.
        if (undo.left.pages.empty())
            m_undoSteps.pop_back();
        else
            m_undoSteps.back().record = std::move(undo.left);
        showWhatUndoPutsBack(*UndoButton, m_undoSteps);
        if (stoppedAfter > 0)
            AddLog(QStringLiteral("Возврат остановлен после файла %1 из %2")
                       .arg(stoppedAfter)
                       .arg(pages));
        // The list shows the source folder as it now stands: pages that left
        // it come back, and renamed ones under their old names, in scan order.
        if (undo.returned > 0 &&
            (ListBox1->count() > 0 || DirectoryEdit1->text() == record.sourceFolder)) {
            ListBox1->clear();
            ListBox1->addItems(ListPageFiles(DirectoryEdit1->text()).names);
        }
        StatusBar1->showMessage(undoSummary(undo, stoppedAfter, pages));
    });
}

void TForm1::LogMemoSaveClick()
{
    runHandler([this] {
        const QString path = chooseSaveFile(
            QStringLiteral("Сохранить лог в файл"),
            QDir::toNativeSeparators(QDir::home().filePath(QStringLiteral("log.txt"))));
        if (path.isEmpty())
            return;
        if (const std::optional<QString> reason = writeSystemTextFile(path, LogMemo->toPlainText()))
            showMessage(QStringLiteral("Не удалось сохранить лог в файл %1: %2")
                            .arg(QDir::toNativeSeparators(path), *reason));
    });
}
