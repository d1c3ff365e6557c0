#include "FolderWatch.h"

#include "platform/FileNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

namespace {

// A deadline is met a little late, so that a page's time, kept to the
// millisecond, is surely past it.
constexpr std::chrono::milliseconds deadlineSlack{20};
// Another piece of work holds the window: the settled pages wait this long.
constexpr std::chrono::milliseconds busyRetry{500};

} // namespace

FolderWatch::FolderWatch(const QString& folder, std::function<bool()> busy, QObject* parent)
    : QObject(parent), m_folder(folder), m_parent(QFileInfo(QDir(folder).absolutePath()).path()),
      m_busy(std::move(busy)), m_arrivals(stampPages(folder))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &FolderWatch::whenDeadline);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        if (path != m_folder && path != m_parent) {
            lookAtOwnerOf(path);
        } else if (!QFileInfo(m_folder).isDir()) {
            // Told once: nothing is watched any more.
            m_deadline.stop();
            m_watcher.removePaths(m_watcher.files() + m_watcher.directories());
            emit folderGone();
        } else if (path == m_folder) {
            look();
        }
    });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FolderWatch::lookAtOwnerOf);
    m_watcher.addPath(m_folder);
    if (m_parent != QDir(m_folder).absolutePath())
        m_watcher.addPath(m_parent);
}

void FolderWatch::leaveAlone(const QStringList& names)
{
    m_arrivals.leaveAlone(stampPages(m_folder), names);
    watchSettling();
    armDeadline();
}

void FolderWatch::settleAgain(const QString& name)
{
    m_arrivals.settleAgain(name, PageArrivals::Clock::now());
    armDeadline();
}

void FolderWatch::look()
{
    m_arrivals.look(stampPages(m_folder), PageArrivals::Clock::now());
    watchSettling();
    armDeadline();
}

// A page written in many pieces is looked at once per piece: the folder's
// other pages are not stamped again for it.
void FolderWatch::lookAtOwnerOf(const QString& path)
{
    const auto owner = m_watchedExtra.find(path);
    if (owner == m_watchedExtra.end())
        return;
    const QString page = owner->second;
    m_arrivals.lookAt(page, stampPage(m_folder, page), PageArrivals::Clock::now());
    watchSettling();
    armDeadline();
}

void FolderWatch::whenDeadline()
{
    if (m_busy && m_busy()) {
        m_deadline.start(busyRetry);
        return;
    }
    look();
    const QStringList names = m_arrivals.takeSettled(PageArrivals::Clock::now());
    watchSettling();
    armDeadline();
    if (!names.isEmpty())
        emit settled(names);
}

// Each write to a settling page, and each picture added to its folders,
// moves its deadline at once.
void FolderWatch::watchSettling()
{
    std::map<QString, QString> wanted;
    for (const QString& name : m_arrivals.settling()) {
        wanted.emplace(composePath(m_folder, name), name);
        for (const QString& companion : namedCompanionFolders(m_folder, name)) {
            const QString path = composePath(m_folder, companion);
            wanted.emplace(path, name);
            QDirIterator inner(path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                               QDirIterator::Subdirectories);
            while (inner.hasNext())
                wanted.emplace(inner.next(), name);
        }
    }
    QStringList gone;
    for (const auto& [path, page] : m_watchedExtra)
        if (!wanted.contains(path))
            gone << path;
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (const auto& [path, page] : wanted)
        if (!m_watchedExtra.contains(path))
            added << path;
    if (!added.isEmpty())
        m_watcher.addPaths(added);
    m_watchedExtra = std::move(wanted);
}

void FolderWatch::armDeadline()
{
    const std::optional<PageArrivals::Clock::time_point> next = m_arrivals.nextDeadline();
    if (!next) {
        m_deadline.stop();
        return;
    }
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(*next - PageArrivals::Clock::now()) +
        deadlineSlack;
    m_deadline.start(std::max(wait, std::chrono::milliseconds(0)));
}
