#pragma once

#include "CharsetPrescan.h"
#include "FilingRecord.h"
#include "LogSink.h"
#include "PageFiling.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <system_error>
#include <vector>

// What the window shows afterwards.
struct PageAnalysis {
    QByteArray pageText;                            // for the body box
    PageCharset charset = PageCharset::Windows1251; // the body box reads the text in it
    std::optional<QString> renamedItemText;         // the item's new text after a rename
    bool moved = false;                             // the file went to the destination folder
    // The page went to the system's trash, the archive holding the same or a
    // newer save of it.
    bool trashed = false;
    QStringList foldersMoved;  // the companion folders that went with it, by name
    bool filingFailed = false; // a rename or move that was asked for did not happen
    // Why it did not, in Russian, for the batch's list of pages not filed.
    QString failureReason;
    QString digitalName;            // as found, or empty
    std::optional<FiledPage> filed; // how to put the page back, once renamed or moved
    // Where the page lacks the chosen forum's marker: the forum numbers it
    // carries instead (see ForumNumbersIn). Looked for only then, so that a
    // page of the forum costs no second search.
    std::optional<std::vector<QByteArray>> otherForums;
};

// Logs the path of the listed page file itemName (a bare file name), finds
// its digital name, checks the forum marker and then, as the filing says,
// renames the file to its digital name and moves it to the destination
// folder, with its companion folders (see CompanionMove), logging each
// outcome and, for a failure, why. Raises "Cannot open
// file" or "Text exceeds memo capacity" when the page cannot be loaded; the
// separator and path lines are logged by then.
//
// A filing into a missing folder is to be refused before the first page (see
// MissingDestinationRefusal); given one, the analysis renames and moves
// nothing, since the page would lose its saved name for a move that cannot
// happen.
[[nodiscard]] PageAnalysis AnalysePage(const PageFiling& filing, const QString& itemName,
                                       const LogSink& AddLog);

// A page's analysis up to its move to the destination, which may then wait
// to be made with others'. Everything before the move is done and logged:
// the page read, its digital name found, the rename made, and a page with
// folders beside it moved with them, since the two go together or not at all.
struct PreparedPage {
    PageAnalysis analysis;
    QString listedPath;
    QString path;                  // where the page stands now
    QString name;                  // its digital name
    QString moveFolder;            // the destination folder's text, for a missing one's reason
    std::optional<QString> moveTo; // the move still to be made
    std::vector<MovedFolder> foldersFiled; // the folders that went with it, from and to
    // The fingerprint of the bytes analysed, where they were the whole file
    // and the page may be filed.
    std::optional<QByteArray> fingerprint;
    std::optional<qint64> length; // how many bytes those were
    // The archive's older save of the page, gone to the trash so that this
    // one takes its place: it comes back should the move fail.
    std::vector<FiledMove> olderInTrash;
    QString olderInTrashLine; // said once the move is done
};
// beforeFiling, where given, hears the digital name before the page is renamed
// or its move composed.
[[nodiscard]] PreparedPage
PreparePage(const PageFiling& filing, const QString& itemName, const LogSink& AddLog,
            const std::function<void(const QString& name)>& beforeFiling = {});
// Logs how the page's move went, moved being the move's outcome (ignored
// when there was none to make), then what the move left standing, one line
// each, and records the filing for undo.
[[nodiscard]] PageAnalysis FinishPage(PreparedPage page, const std::error_code& moved,
                                      const LogSink& AddLog, const QStringList& leftOverLines = {});
