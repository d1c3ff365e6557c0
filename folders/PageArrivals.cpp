#include "PageArrivals.h"

#include "ListedPageFiles.h"
#include "pages/CompanionFolder.h"
#include "platform/FileNames.h"
#include "platform/FolderNames.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

qint64 millisecondsOf(const QFileInfo& info)
{
    return info.lastModified().toMSecsSinceEpoch();
}

// Adds what a folder holds, all the way down, links not followed.
void addFolder(const QString& path, ArrivalStamp& stamp)
{
    QDirIterator entries(path,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    stamp.folderNewest = std::max(stamp.folderNewest, millisecondsOf(QFileInfo(path)));
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        ++stamp.folderFiles;
        stamp.folderBytes += entry.isFile() ? entry.size() : 0;
        stamp.folderNewest = std::max(stamp.folderNewest, millisecondsOf(entry));
    }
}

// The folders among these named after the page: its stem and an ending.
QStringList companionsAmong(const QStringList& folders, const QString& pageName)
{
    const QString stem = QFileInfo(pageName).completeBaseName();
    QStringList named;
    if (stem.isEmpty())
        return named;
    for (const QString& beside : folders)
        if (std::any_of(companionSuffixes().cbegin(), companionSuffixes().cend(),
                        [&](const QString& suffix) { return sameFileName(beside, stem + suffix); }))
            named << beside;
    return named;
}

} // namespace

bool pageOpens(const QString& path)
{
    QFile page(path);
    return page.open(QIODevice::ReadOnly);
}

QStringList namedCompanionFolders(const QString& folder, const QString& pageName)
{
    return companionsAmong(findFolders(folder), pageName);
}

ArrivalStamps stampPages(const QString& folder)
{
    ArrivalStamps stamps;
    const QStringList folders = findFolders(folder);
    for (const QString& name : ListPageFiles(folder).names) {
        const QFileInfo page(composePath(folder, name));
        ArrivalStamp stamp{page.size(), millisecondsOf(page), 0, 0, 0};
        for (const QString& companion : companionsAmong(folders, name))
            addFolder(composePath(folder, companion), stamp);
        stamps.emplace(name, stamp);
    }
    return stamps;
}

PageArrivals::PageArrivals(const ArrivalStamps& present)
    : m_waitingAtStart(qsizetype(present.size()))
{
    for (const auto& [name, stamp] : present)
        m_pages.emplace(name, Page{stamp, std::nullopt});
}

void PageArrivals::look(const ArrivalStamps& now, Clock::time_point at)
{
    std::erase_if(m_pages, [&now](const auto& page) { return !now.contains(page.first); });
    for (const auto& [name, stamp] : now) {
        const auto known = m_pages.find(name);
        if (known == m_pages.end())
            m_pages.emplace(name, Page{stamp, at});
        else if (!(known->second.stamp == stamp))
            known->second = {stamp, at};
    }
}

QStringList PageArrivals::takeSettled(Clock::time_point at)
{
    QStringList settled;
    for (auto& [name, page] : m_pages)
        if (page.changed && *page.changed + settleTime <= at) {
            settled << name;
            page.changed.reset();
        }
    return settled;
}

void PageArrivals::settleAgain(const QString& name, Clock::time_point at)
{
    if (const auto page = m_pages.find(name); page != m_pages.end())
        page->second.changed = at;
}

std::optional<PageArrivals::Clock::time_point> PageArrivals::nextDeadline() const
{
    std::optional<Clock::time_point> next;
    for (const auto& [name, page] : m_pages)
        if (page.changed && (!next || *page.changed + settleTime < *next))
            next = *page.changed + settleTime;
    return next;
}

QStringList PageArrivals::settling() const
{
    QStringList names;
    for (const auto& [name, page] : m_pages)
        if (page.changed)
            names << name;
    return names;
}
