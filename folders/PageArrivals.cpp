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

// The folders beside the pages, by the key the system compares names by,
// so that each page finds its own without a look at every folder.
using FolderKeys = std::map<QString, QString>;

FolderKeys keysOf(const QStringList& folders)
{
    FolderKeys keys;
    for (const QString& folder : folders)
        keys.emplace(fileNameKey(folder), folder);
    return keys;
}

// The folders among these named after the page: its stem and an ending.
QStringList companionsAmong(const FolderKeys& folders, const QString& pageName)
{
    const QString stem = QFileInfo(pageName).completeBaseName();
    QStringList named;
    if (stem.isEmpty() || folders.empty())
        return named;
    for (const QString& suffix : companionSuffixes())
        if (const auto folder = folders.find(fileNameKey(stem + suffix)); folder != folders.end())
            named << folder->second;
    return named;
}

ArrivalStamp stampOf(const QString& folder, const QString& name, const FolderKeys& folders)
{
    const QFileInfo page(composePath(folder, name));
    ArrivalStamp stamp{page.size(), millisecondsOf(page), 0, 0, 0};
    for (const QString& companion : companionsAmong(folders, name))
        addFolder(composePath(folder, companion), stamp);
    return stamp;
}

} // namespace

bool pageOpens(const QString& path)
{
    QFile page(path);
    return page.open(QIODevice::ReadOnly);
}

QStringList namedCompanionFolders(const QString& folder, const QString& pageName)
{
    return companionsAmong(keysOf(findFolders(folder)), pageName);
}

ArrivalStamps stampPages(const QString& folder)
{
    ArrivalStamps stamps;
    const FolderKeys folders = keysOf(findFolders(folder));
    for (const QString& name : ListPageFiles(folder).names)
        stamps.emplace(name, stampOf(folder, name, folders));
    return stamps;
}

std::optional<ArrivalStamp> stampPage(const QString& folder, const QString& name)
{
    if (!QFileInfo(composePath(folder, name)).isFile())
        return std::nullopt;
    return stampOf(folder, name, keysOf(findFolders(folder)));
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

void PageArrivals::lookAt(const QString& name, const std::optional<ArrivalStamp>& now,
                          Clock::time_point at)
{
    const auto known = m_pages.find(name);
    if (!now) {
        if (known != m_pages.end())
            m_pages.erase(known);
        return;
    }
    if (known == m_pages.end())
        m_pages.emplace(name, Page{*now, at});
    else if (!(known->second.stamp == *now))
        known->second = {*now, at};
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

void PageArrivals::leaveAlone(const ArrivalStamps& now, const QStringList& names)
{
    for (const QString& name : names)
        if (const auto stamp = now.find(name); stamp != now.end())
            m_pages.insert_or_assign(name, Page{stamp->second, std::nullopt});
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
