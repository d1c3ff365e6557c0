#include "GroupedFiling.h"

#include "MoveLeftOvers.h"
#include "platform/FileStatus.h"

#include <utility>

GroupedFiling::GroupedFiling(const PageFiling& filing, LogSink AddLog)
    : m_filing(filing), m_addLog(std::move(AddLog)),
      m_grouped(filing.move == PageMove::IntoTheDestination &&
                !onOneFileSystem(filing.sourceFolder, filing.destinationFolder))
{}

void GroupedFiling::analyse(const QString& itemName, Done done)
{
    if (!m_grouped) {
        done(AnalysePage(m_filing, itemName, m_addLog));
        return;
    }
    QStringList lines;
    const LogSink keep = [&lines](const QString& line) {
        lines << line;
    };
    std::optional<PreparedPage> page;
    try {
        page = PreparePage(m_filing, itemName, keep,
                           [this](const QString& name) { makeRoomFor(name); });
    } catch (...) {
        commit();
        for (const QString& line : lines)
            m_addLog(line);
        throw;
    }
    // Only the last page's text is shown: the others' need not wait in memory.
    if (!m_waiting.empty())
        m_waiting.back().page.analysis.pageText.clear();
    if (page->moveTo)
        m_group.add(page->path, *page->moveTo, page->length);
    m_waiting.push_back({std::move(lines), std::move(*page), std::move(done)});
    if (m_group.isFull())
        commit();
}

// A page whose digital name a waiting page also has would find the other
// still in its way, under that name in the source folder or not yet at the
// target: the group goes first, so that the outcome is as one by one.
void GroupedFiling::makeRoomFor(const QString& name)
{
    for (const Waiting& waiting : m_waiting)
        if (waiting.page.moveTo && waiting.page.name.compare(name, Qt::CaseInsensitive) == 0) {
            commit();
            return;
        }
}

void GroupedFiling::commit()
{
    if (m_waiting.empty())
        return;
    std::vector<std::error_code> outcomes = m_group.commit();
    logWaiting(std::move(outcomes));
}

void GroupedFiling::logWaiting(std::vector<std::error_code> outcomes)
{
    std::vector<Waiting> waiting = std::exchange(m_waiting, {});
    auto outcome = outcomes.begin();
    auto leftOvers = m_group.leftOvers().begin();
    for (Waiting& page : waiting) {
        for (const QString& line : page.lines)
            m_addLog(line);
        const bool moving = page.page.moveTo.has_value();
        const std::error_code moved = moving ? *outcome++ : std::error_code();
        const QStringList leftOverLines = moving ? MoveLeftOverLines(*leftOvers++) : QStringList();
        page.done(FinishPage(std::move(page.page), moved, m_addLog, leftOverLines));
    }
}
