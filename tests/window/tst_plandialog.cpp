/*
 * Checks the dialog that lists what the batch would do with each page, once by running the batch
 * from it and once by closing it. PlannedFolder lays out six pages with different outcomes, and
 * everythingIn takes snapshots of both folders to compare before and after. The dialog is modal,
 * so whenThePlanOpens has to be called before PlanButton is clicked: its timer fires while the
 * dialog is open, hands it to the test and presses a button. The click returns once the dialog has
 * been answered, and the results are checked after that.
 */
#include "TestFolder.h"
#include "WindowTestSupport.h"
#include "window/PlanDialog.h"
#include "window/PlanTableModel.h"

#include <QDirIterator>
#include <QTableView>
#include <QTimer>

#include <functional>

namespace {

// Every entry under a folder with a file's bytes, by its path there.
QStringList everythingIn(const TestFolder& folder)
{
    QStringList entries;
    QDirIterator entry(folder.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (entry.hasNext()) {
        const QString path = entry.next();
        // Relative to the folder, so that snapshots do not depend on where the temporary folder
        // lies.
        const QString name = QDir(folder.path()).relativeFilePath(path);
        // A folder is marked by a slash and has no bytes; a file has its bytes in hex after a
        // blank. The picture of PlannedFolder reads "a_files/x.png 70696374757265", so a changed
        // byte shows up as well as a missing file.
        entries << (QFileInfo(path).isDir()
                        ? name + u'/'
                        : name + u' ' + QString::fromLatin1(folder.contents(name).toHex()));
    }
    // The iterator promises no order, and two snapshots of the same folder must compare equal.
    entries.sort();
    return entries;
}

// Answers the plan's dialog once it is open: hands it to look and presses
// the button named.
void whenThePlanOpens(const char* button, std::function<void(PlanDialog&)> look)
{
    // The lambda runs later, from an event loop, so it owns its copy of look. What look itself
    // refers to must still be alive then; the tests' locals are, as the click on PlanButton has
    // not returned yet.
    QTimer::singleShot(0, [button, look = std::move(look)] {
        auto* const dialog = qobject_cast<PlanDialog*>(QApplication::activeModalWidget());
        // No plan is open yet, or another modal window is in front: try again at the next turn of
        // the event loop.
        if (dialog == nullptr) {
            whenThePlanOpens(button, look);
            return;
        }
        // Looks before the button is pressed, while neither running nor closing has had any
        // effect.
        look(*dialog);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QString::fromLatin1(button)),
                          Qt::LeftButton);
    });
}

// The rows as "saved|number|new name|where or why", the archive shown as <dst>.
QStringList rowsOf(const PlanDialog& dialog, const QString& destination)
{
    const PlanTableModel& model = dialog.model();
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.data(model.index(row, column)).toString();
        // The archive's temporary path differs from run to run, so it is replaced by a fixed mark.
        // Empty cells stay, which is why a page without a number gives "c.htm|||" and then the
        // reason.
        rows << cells.join(u'|').replace(destination, QStringLiteral("<dst>"));
    }
    return rows;
}

struct PlannedFolder {
    TestFolder source;
    TestFolder archive;

    PlannedFolder()
    {
        // The page has to mention the picture, as this link is what ties a_files to a.htm.
        source.write(QStringLiteral("a.htm"),
                     savedPage("101.htm").replace("</html>", "<img src=\"a_files/x.png\"></html>"));
        source.makeFolder(QStringLiteral("a_files"));
        source.write(QStringLiteral("a_files/x.png"), "picture");
        source.write(QStringLiteral("b.htm"), savedPage("201.htm", "19"));
        source.write(QStringLiteral("c.htm"), "<html>/cgi-bin/forum/forum9.cgi</html>");
        source.write(QStringLiteral("d.htm"), savedPage("102.htm"));
        source.write(QStringLiteral("e.htm"), savedPage("103.htm"));
        source.write(QStringLiteral("f.htm"), savedPage("103.htm"));
        archive.write(QStringLiteral("102.htm"), "the archive's own page");
    }
};

} // namespace

class TestPlanDialog : public QObject {
    Q_OBJECT

private slots:
    void showsWhatTheBatchWouldDoAndThenDoesIt();
    void closingThePlanTouchesNothing();
};

void TestPlanDialog::showsWhatTheBatchWouldDoAndThenDoesIt()
{
    const WindowUnderTest window;
    const PlannedFolder folder;
    window.setFolders(folder.source.path(), folder.archive.path());
    window.click("Button1");
    window.setChoices(true, true);
    // Taken after the list is filled and just before the plan is asked for, so a difference can
    // come only from the plan.
    const QStringList sourceBefore = everythingIn(folder.source);
    const QStringList archiveBefore = everythingIn(folder.archive);
    const QStringList logBefore = window.logLines();

    QStringList rows;
    QString title;
    whenThePlanOpens("PlanRunButton", [&](PlanDialog& dialog) {
        // Copied out while the dialog is open and compared after the click: a QCOMPARE that fails
        // in here would leave the lambda, not the test.
        rows = rowsOf(dialog, folder.archive.path());
        title = dialog.windowTitle();
        // Nothing was touched or logged to make the plan.
        QCOMPARE(everythingIn(folder.source), sourceBefore);
        QCOMPARE(everythingIn(folder.archive), archiveBefore);
        QCOMPARE(window.logLines(), logBefore);
    });
    window.click("PlanButton");

    QCOMPARE(title, QStringLiteral("План"));
    QCOMPARE(rows, (QStringList{
                       QStringLiteral("a.htm|101.htm|101.htm|<dst>, с папками: a_files"),
                       QStringLiteral("b.htm|201.htm||тема другого форума"),
                       QStringLiteral("c.htm|||нет цифрового имени"),
                       QStringLiteral("d.htm|102.htm||в архиве уже есть 102.htm, другой файл"),
                       QStringLiteral("e.htm|103.htm|103.htm|<dst>"),
                       QStringLiteral("f.htm|103.htm||имя 103.htm займёт страница e.htm"),
                   }));
    // "Выполнить" ran the batch, which filed exactly what the plan said.
    QCOMPARE(window.analyses(), 6);
    QCOMPARE(window.items(), (QStringList{QStringLiteral("b.htm"), QStringLiteral("c.htm"),
                                          QStringLiteral("d.htm"), QStringLiteral("f.htm")}));
    const auto names = [](const QStringList& entries) {
        // Cuts each entry at its first blank, leaving the name without the bytes; this works
        // because no name in these folders holds a blank.
        QStringList bare;
        for (const QString& entry : entries)
            bare << entry.section(u' ', 0, 0);
        return bare;
    };
    QCOMPARE(names(everythingIn(folder.source)),
             (QStringList{QStringLiteral("b.htm"), QStringLiteral("c.htm"), QStringLiteral("d.htm"),
                          QStringLiteral("f.htm")}));
    QCOMPARE(names(everythingIn(folder.archive)),
             (QStringList{QStringLiteral("101.htm"), QStringLiteral("102.htm"),
                          QStringLiteral("103.htm"), QStringLiteral("a_files/"),
                          QStringLiteral("a_files/x.png")}));
    QCOMPARE(folder.archive.contents(QStringLiteral("102.htm")), "the archive's own page");
    // e.htm and f.htm hold the same bytes, so this cannot tell which was filed; f.htm remaining in
    // the source does.
    QCOMPARE(folder.archive.contents(QStringLiteral("103.htm")), savedPage("103.htm"));
    QCOMPARE(folder.archive.contents(QStringLiteral("a_files/x.png")), "picture");
}

void TestPlanDialog::closingThePlanTouchesNothing()
{
    const WindowUnderTest window;
    const PlannedFolder folder;
    window.setFolders(folder.source.path(), folder.archive.path());
    window.click("Button1");
    window.setChoices(true, true);
    const QStringList sourceBefore = everythingIn(folder.source);
    const QStringList archiveBefore = everythingIn(folder.archive);
    const QStringList logBefore = window.logLines();

    int shownRows = 0;
    whenThePlanOpens("PlanCloseButton",
                     [&](PlanDialog& dialog) { shownRows = dialog.model().rowCount(); });
    window.click("PlanButton");

    // Proves that the plan did open with its six rows; without it the comparisons below would hold
    // even if nothing had happened.
    QCOMPARE(shownRows, 6);
    QCOMPARE(everythingIn(folder.source), sourceBefore);
    QCOMPARE(everythingIn(folder.archive), archiveBefore);
    QCOMPARE(window.logLines(), logBefore);
    QCOMPARE(window.items().size(), 6);
    // Closing the plan must bring up no message and leave no wait cursor behind.
    QVERIFY(window.dialogs().shown.empty());
    QVERIFY_NO_OVERRIDE_CURSOR();
}

QTEST_MAIN(TestPlanDialog)
#include "tst_plandialog.moc"
