#include "StartOptions.h"
#include "TDirectoryEdit.h"
#include "TForm1.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>

// The window's start from a shortcut: the command line's values in its
// controls. Nothing of them is kept for the next run.

namespace {

QString problemsMessage(const QStringList& problems)
{
    return QStringLiteral("В командной строке есть ошибки, остальное применено:\n") +
           problems.join(QLatin1Char('\n'));
}

} // namespace

void TForm1::applyStartCommand(const StartCommand& command)
{
    const StartOptions& options = command.options;
    if (options.forumNumber)
        forum_num->setText(*options.forumNumber);
    if (options.sourceFolder)
        DirectoryEdit1->setText(*options.sourceFolder);
    if (options.archiveFolder) {
        DirectoryEdit2->setText(*options.archiveFolder);
        // Named on the line it is the user's choice, even when it is the
        // box's start text and the box saw no change.
        m_archiveChosen = true;
    }
    if (options.rename)
        RenameCheckBox->setChecked(true);
    if (options.move)
        CheckBox1->setChecked(true);
    // A box and the watch's questions want the window on the screen: they
    // wait for the event loop, which shows it first.
    QTimer::singleShot(0, this, [this, problems = command.problems, watch = options.watch] {
        if (!problems.isEmpty())
            showMessage(problemsMessage(problems));
        if (watch)
            WatchCheckBox->click();
    });
}
