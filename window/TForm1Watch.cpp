#include "FileListBox.h"
#include "FolderWatch.h"
#include "OverrideCursor.h"
#include "TDirectoryEdit.h"
#include "TForm1.h"
#include "folders/MissingFolder.h"
#include "folders/PageArrivals.h"
#include "pages/FilingFailure.h"
#include "platform/FileNames.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidgetItem>

#include <vector>

// The watch of the source folder: pages saved into it are filed as
// "Анализ" files them, once each has settled, a burst at a time.

void TForm1::WatchCheckBoxClick(bool checked)
{
    if (checked)
        startWatching();
    else
        stopWatching(QStringLiteral("снята галочка «Следить за папкой»"));
}

void TForm1::startWatching()
{
    bool started = false;
    runHandler([this, &started] {
        const QString folder = DirectoryEdit1->text();
        if (const std::optional<QString> refusal = MissingFolderRefusal(folder)) {
            showMessage(*refusal);
            return;
        }
        if (!QFileInfo(folder).isDir()) {
            showMessage(QStringLiteral("Папки «") + QDir::toNativeSeparators(folder) +
                        QStringLiteral("» нет: следить не за чем"));
            return;
        }
        // The archive is settled now, while the user is here to answer.
        PageFiling filing = filingFromControls();
        if (!settleDestination(filing))
            return;
        m_watch = std::make_unique<FolderWatch>(folder, [this] { return m_handlerDepth > 0; });
        connect(m_watch.get(), &FolderWatch::settled, this, &TForm1::fileArrivedPages);
        connect(m_watch.get(), &FolderWatch::folderGone, this, [this, folder] {
            stopWatching(QStringLiteral("папки «") + QDir::toNativeSeparators(folder) +
                         QStringLiteral("» больше нет"));
        });
        AddLog(QStringLiteral("Слежение за папкой ") + folder +
               QStringLiteral(": новые страницы будут разложены, когда допишутся; страниц, "
                              "которые уже там, — %1, их разложит «Анализ»")
                   .arg(m_watch->waitingAtStart()));
        started = true;
    });
    WatchCheckBox->setChecked(started);
}

void TForm1::stopWatching(const QString& why)
{
    if (!m_watch)
        return;
    const QString folder = m_watch->folder();
    // Not at once: this may run inside the watch's own signal.
    m_watch.release()->deleteLater();
    WatchCheckBox->setChecked(false);
    AddLog(QStringLiteral("Слежение за папкой ") + folder + QStringLiteral(" остановлено: ") + why);
}

void TForm1::fileArrivedPages(const QStringList& names)
{
    if (!m_watch)
        return;
    runHandler([this, &names] {
        const OverrideCursor busy(Qt::WaitCursor);
        PageFiling filing = filingFromControls();
        // Unattended, nothing is asked: an archive that cannot take the
        // pages ends the watch.
        if (const std::optional<DestinationRefusal> refusal = DestinationRefusalOf(filing)) {
            stopWatching(refusal->text);
            return;
        }
        if (filing.move == PageMove::IntoTheDestination && !filing.destinationTakesFiles) {
            stopWatching(QStringLiteral("в каталог архива нельзя писать"));
            return;
        }
        std::vector<int> rows;
        for (const QString& name : names) {
            // Still held shut by the program that saves it: waited for.
            if (!pageOpens(composePath(filing.sourceFolder, name))) {
                m_watch->settleAgain(name);
                continue;
            }
            const QList<QListWidgetItem*> listed = ListBox1->findItems(name, Qt::MatchExactly);
            if (listed.isEmpty())
                ListBox1->addItem(name);
            rows.push_back(listed.isEmpty() ? ListBox1->count() - 1
                                            : ListBox1->row(listed.front()));
        }
        std::sort(rows.begin(), rows.end());
        if (!rows.empty())
            analyseRows(filing, rows, BatchOrigin::Watch);
    });
}
