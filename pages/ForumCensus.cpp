/*
 * Tallies pages by the forum numbers they carry and turns the totals into one line of text, asked
 * for once count() has seen the batch.
 */
#include "ForumCensus.h"

#include "Trim.h"

#include <algorithm>

ForumCensus::ForumCensus(const QString& forumNumber) : m_forumNumber(Trim(forumNumber)) {}

void ForumCensus::count(const PageAnalysis& analysis)
{
    ++m_pages;
    // An unset otherForums means a page of the chosen forum; a set but empty list raises m_pages
    // alone.
    if (!analysis.otherForums) {
        ++m_ofTheForum;
        return;
    }
    for (const QByteArray& number : *analysis.otherForums) {
        auto place = m_where.constFind(number);
        if (place == m_where.cend()) {
            // Pages naming 14, then 3 and 14, leave 14 at place 0 with 2 pages and 3 at place 1
            // with 1.
            place = m_where.insert(number, qsizetype(m_forums.size()));
            m_forums.push_back({number, 0});
        }
        ++m_forums[std::size_t(*place)].pages;
    }
}

std::optional<QString> ForumCensus::noPageOfTheForumLine() const
{
    if (m_pages == 0 || m_ofTheForum > 0)
        return std::nullopt;
    QString line = QStringLiteral("Ни одна страница не с форума ") + m_forumNumber;
    if (m_forums.empty())
        return line + QStringLiteral("; номеров форумов на страницах нет");
    // A copy is sorted, since m_where holds places in m_forums.
    std::vector<Forum> forums = m_forums;
    // Stable, so that forums of as many pages keep the order they came in.
    std::stable_sort(forums.begin(), forums.end(), [](const Forum& left, const Forum& right) {
        return left.pages > right.pages;
    });
    line += QStringLiteral("; на страницах ");
    for (std::size_t at = 0; at < forums.size(); ++at) {
        if (at > 0)
            line += QStringLiteral(", ");
        line += QStringLiteral("форум %1 (%2)")
                    .arg(QString::fromLatin1(forums[at].number))
                    .arg(forums[at].pages);
    }
    return line;
}
