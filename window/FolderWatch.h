#pragma once

#include "folders/PageArrivals.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>

// Watches a folder with the system's change notification and tells when
// pages saved into it have settled: the page and the folders named after it
// unchanged for PageArrivals::settleTime. Between changes it sets no timer
// and holds no file open; a settling page's file and folders are watched
// too, so that each write moves its deadline, and each deadline looks again,
// so that a change no notice told of still counts.
class FolderWatch : public QObject {
    Q_OBJECT

public:
    // busy() says whether the settled pages must wait, while other work runs.
    FolderWatch(const QString& folder, std::function<bool()> busy, QObject* parent = nullptr);

    const QString& folder() const { return m_folder; }
    // The pages the folder held when the watch began.
    qsizetype waitingAtStart() const { return m_arrivals.waitingAtStart(); }
    // Pages the program itself put into the folder, as an undo does: no
    // arrivals to file.
    void leaveAlone(const QStringList& names);
    // A settled page that could not be read yet settles again from now.
    void settleAgain(const QString& name);

signals:
    // Pages that settled together, in the folder's order.
    void settled(const QStringList& names);
    // The folder is no longer there.
    void folderGone();

private:
    void look();
    // A notice about a settling page's file or folders: that page alone.
    void lookAtOwnerOf(const QString& path);
    void whenDeadline();
    void watchSettling();
    void armDeadline();

    const QString m_folder;
    // Watched for the folder's own removal, which not every system tells
    // the folder's own watch of.
    const QString m_parent;
    const std::function<bool()> m_busy;
    QFileSystemWatcher m_watcher;
    QTimer m_deadline;
    PageArrivals m_arrivals;
    std::map<QString, QString> m_watchedExtra; // the settling pages' files and folders: whose
};
