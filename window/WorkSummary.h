#pragma once

#include "pages/PageAnalysis.h"

#include <QString>
#include <QStringList>

#include <vector>

// The one line the status bar shows after an operation: what it did.

QString fillSummary(qsizetype found);
// A clicked page went to the destination folder and left the list.
QString movedAwaySummary(qsizetype listed);

// What a batch did, counted page by page.
struct BatchTally {
    int analysed = 0; // the pages whose analysis began, the failing one included
    int renamed = 0;
    int moved = 0;
    int foldersMoved = 0; // the companion folders that went with the pages moved
    int trashed = 0;      // the source's saves that went to the trash, older or repeats
    int failed = 0;       // a rename or move that did not happen, or an error report

    // A page that was to be filed and was not: its saved name, its number
    // and why.
    struct NotFiled {
        QString savedName;
        QString number;
        QString reason;
    };
    std::vector<NotFiled> notFiled;

    void count(const PageAnalysis& analysis, const QString& savedName);
    // A page whose analysis ended in an error report.
    void countError(const QString& savedName, const QString& error);
    // The lines after the summary that list the pages not filed, or none.
    QStringList notFiledLines() const;
    QString summary() const;
    // The batch was stopped once so many of the listed pages were analysed.
    QString stoppedSummary(int listed) const;
};

QString indexSummary(const QString& indexPath, qsizetype entries);
QString indexNotWrittenSummary();
// Also the log's line: the index was stopped after so many of its pages.
QString indexStoppedSummary(qsizetype done, qsizetype pages);
