#pragma once

#include "pages/CharsetPrescan.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// What a handler holds back from the screen until the window shows it in one
// go: the log's new lines, the last page text for the body box and the texts
// of renamed list items. Showing each as it came would paint the window and
// lay the list out once per page.
//
// A row is analysed at most once per handler: an analysis reads its item's
// text from the list, where a rename held back here has not arrived yet.
class HeldBack {
public:
    using Rename = std::pair<int, QString>; // row, new text
    struct Page {
        QByteArray text;
        PageCharset charset; // as the analysis found it, so the page is not scanned again
    };

    void addLogLine(const QString& line);
    void setPage(Page page);
    void renameItem(int row, QString text);

    // Each hands over what it holds and forgets it.
    QString takeLogText(); // the lines, one per line feed; empty when none
    std::optional<Page> takePage();
    std::vector<Rename> takeRenames();

    void clear();

private:
    QString m_log; // each line ended by a line feed
    std::optional<Page> m_page;
    std::vector<Rename> m_renames;
};
