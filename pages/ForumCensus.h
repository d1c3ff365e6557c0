#pragma once

#include "PageAnalysis.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// Which forums the pages of a batch come from, counted page by page, so
// that a batch none of whose pages is of the chosen forum can say which
// forums they are of: the number typed wrong is the likely reason.
class ForumCensus {
public:
    // The forum number as typed.
    explicit ForumCensus(const QString& forumNumber);

    void count(const PageAnalysis& analysis);

    // "Ни одна страница не с форума 9; на страницах форум 14 (42), форум 3
    // (1)": the forums with the most pages first, a page counted for each
    // forum it names; none when a page was of the chosen forum, or no page
    // was counted.
    [[nodiscard]] std::optional<QString> noPageOfTheForumLine() const;

private:
    struct Forum {
        QByteArray number;
        qsizetype pages = 0;
    };
    QString m_forumNumber; // trimmed
    qsizetype m_pages = 0;
    qsizetype m_ofTheForum = 0;
    std::vector<Forum> m_forums;          // in the order first seen
    QHash<QByteArray, qsizetype> m_where; // a forum number's place in m_forums
};
