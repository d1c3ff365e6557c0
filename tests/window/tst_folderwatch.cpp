// "Следить за папкой" in the real window, with real time: a writer saves
// pages as a browser does, and the watch files each once it has settled,
// never early; and the ways the watch ends.

#include "WindowTestSupport.h"
#include "folders/PageArrivals.h"
#include "platform/MoveSteps.h"
#include "window/UndoButton.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <vector>

using namespace std::chrono_literals;

namespace {

void appendTo(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A page of the forum in three pieces, as a browser writes it.
QList<QByteArray> inPieces(const QByteArray& page)
{
    const qsizetype third = page.size() / 3;
    return {page.left(third), page.mid(third, third), page.mid(2 * third)};
}

struct WatchedFolders {
    TestFolder source;
    TestFolder archive;

    // The window set to rename and move into the archive, watching.
    void startWatching(const WindowUnderTest& window) const
    {
        window.setFolders(source.path(), archive.path());
        window.find<QLineEdit>("forum_num")->setText(QStringLiteral("9"));
        window.setChoices(true, true);
        QTest::mouseClick(window.find<QCheckBox>("WatchCheckBox"), Qt::LeftButton);
        QVERIFY(window.find<QCheckBox>("WatchCheckBox")->isChecked());
    }
};

} // namespace

class TestFolderWatch : public QObject {
    Q_OBJECT

private slots:
    void filesWhatABrowserSavesOnceItIsStill();
    void aPageRenamedButNotMovedIsNoNewArrival();
    void stops_data();
    void stops();
};

void TestFolderWatch::filesWhatABrowserSavesOnceItIsStill()
{
    const WindowUnderTest window;
    const WatchedFolders folders;
    const QByteArray first = savedPage("101.htm", "9", QStringLiteral("Первая"));
    const QByteArray second = savedPage("102.htm", "9", QStringLiteral("Вторая"));
    const QByteArray elsewhere = savedPage("900.htm", "14");
    folders.source.write(QStringLiteral("old.htm"), savedPage("100.htm"));
    folders.startWatching(window);
    QVERIFY2(window.log().contains(QStringLiteral("которые уже там, — 1")),
             qPrintable(window.log()));

    // The writer's steps, at their moments in ms. The first page comes as a
    // temporary file renamed at the end, its folder's second picture after
    // that; the second page is written in place, a piece every 0.9 s.
    const QString temporary = QStringLiteral("Тема 1.htm.crdownload");
    const std::vector<std::pair<int, std::function<void()>>> steps{
        {0,
         [&] {
             folders.source.write(temporary, inPieces(first)[0]);
         }},
        {100,
         [&] {
             folders.source.write(QStringLiteral("topic2.htm"), inPieces(second)[0]);
         }},
        {200,
         [&] {
             folders.source.makeFolder(QStringLiteral("Тема 1_files"));
         }},
        {300,
         [&] {
             folders.source.write(QStringLiteral("Тема 1_files/pic1.png"), "picture 1");
         }},
        {500,
         [&] {
             folders.source.write(QStringLiteral("other.htm"), elsewhere);
         }},
        {900,
         [&] {
             appendTo(folders.source.path(temporary), inPieces(first)[1]);
         }},
        {1000,
         [&] {
             appendTo(folders.source.path(QStringLiteral("topic2.htm")), inPieces(second)[1]);
         }},
        {1800,
         [&] {
             appendTo(folders.source.path(temporary), inPieces(first)[2]);
         }},
        {1900,
         [&] {
             appendTo(folders.source.path(QStringLiteral("topic2.htm")), inPieces(second)[2]);
         }},
        {2700,
         [&] {
             QVERIFY(QFile::rename(folders.source.path(temporary),
                                   folders.source.path(QStringLiteral("Тема 1.htm"))));
         }},
        {3600,
         [&] {
             folders.source.write(QStringLiteral("Тема 1_files/pic2.png"), "picture 2");
         }},
    };
    QElapsedTimer clock;
    clock.start();
    for (const auto& [moment, step] : steps) {
        while (clock.elapsed() < moment)
            QTest::qWait(10);
        // Nothing is filed while it is still being written.
        QVERIFY2(!folders.archive.exists(QStringLiteral("101.htm")), "the first page went early");
        if (moment <= 1900)
            QVERIFY2(!folders.archive.exists(QStringLiteral("102.htm")),
                     "the second page went early");
        step();
    }
    // The second page, finished at 1.9 s, is in the archive within four
    // seconds of its last write; the first waits for its folder's last
    // picture, written at 3.6 s.
    QTRY_VERIFY_WITH_TIMEOUT(folders.archive.exists(QStringLiteral("102.htm")),
                             int(std::max<qint64>(0, 1900 + 4000 - clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(folders.archive.exists(QStringLiteral("101.htm")), 8000);

    QCOMPARE(folders.archive.contents(QStringLiteral("101.htm")), first);
    QCOMPARE(folders.archive.contents(QStringLiteral("102.htm")), second);
    QCOMPARE(folders.archive.contents(QStringLiteral("Тема 1_files/pic1.png")),
             QByteArray("picture 1"));
    QCOMPARE(folders.archive.contents(QStringLiteral("Тема 1_files/pic2.png")),
             QByteArray("picture 2"));
    // Another forum's page and the page that was there before stay, as does
    // nothing else of the filed ones.
    QStringList left =
        QDir(folders.source.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral("old.htm"), QStringLiteral("other.htm")}));
    QCOMPARE(folders.source.contents(QStringLiteral("other.htm")), elsewhere);
    // The list shows what is left of the arrivals.
    QVERIFY(window.items().contains(QStringLiteral("other.htm")));
    QVERIFY(!window.items().contains(QStringLiteral("topic2.htm")));
    QVERIFY(window.dialogs().shown.empty());

    // Each burst is a step of the undo.
    auto* const undo = window.find<QPushButton>("UndoButton");
    QVERIFY2(undo->toolTip().contains(QStringLiteral(": слежение за папкой")),
             qPrintable(undo->toolTip()));
    // Putting the bursts back is no arrival: nothing is filed again.
    window.click("UndoButton");
    window.click("UndoButton");
    QVERIFY(folders.source.exists(QStringLiteral("topic2.htm")));
    QVERIFY(folders.source.exists(QStringLiteral("Тема 1.htm")));
    QTest::qWait(int(PageArrivals::settleTime.count()) + 500);
    QVERIFY(!folders.archive.exists(QStringLiteral("101.htm")));
    QVERIFY(!folders.archive.exists(QStringLiteral("102.htm")));
}

// A page the watch renamed but could not move stands under its number in
// the watched folder: the program put it there, so it is no new page to
// file again (without its folder, which is named after its saved name).
void TestFolderWatch::aPageRenamedButNotMovedIsNoNewArrival()
{
    const WindowUnderTest window;
    const WatchedFolders folders;
    const QByteArray intoTheArchive = QFile::encodeName(folders.archive.path());
    const MoveStepFaults archiveRefuses([&](MoveStep step, const NewNamePaths& paths) {
        return step == MoveStep::NewName && paths.to.startsWith(intoTheArchive)
                   ? std::make_error_code(std::errc::no_space_on_device)
                   : std::error_code();
    });
    folders.startWatching(window);
    folders.source.write(QStringLiteral("Тема.htm"), savedPage("101.htm"));
    QTRY_VERIFY_WITH_TIMEOUT(window.log().contains(QStringLiteral("moving FAILED")), 10000);
    QVERIFY(folders.source.exists(QStringLiteral("101.htm")));
    // Long past the time a new page takes to settle.
    QTest::qWait(int(2 * PageArrivals::settleTime.count()));
    QCOMPARE(window.log().count(QStringLiteral("Номер страницы 101.htm")), 1);
    QVERIFY(folders.source.exists(QStringLiteral("101.htm")));
}

void TestFolderWatch::stops_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("why"); // the end of the log's line
    QTest::newRow("unticked") << QStringLiteral("untick")
                              << QStringLiteral("снята галочка «Следить за папкой»");
    QTest::newRow("the source folder changed")
        << QStringLiteral("source") << QStringLiteral("изменена папка, откуда брать файлы");
    QTest::newRow("the archive changed")
        << QStringLiteral("archive") << QStringLiteral("изменён каталог архива");
    QTest::newRow("the forum number changed")
        << QStringLiteral("forum") << QStringLiteral("изменён номер форума");
    QTest::newRow("the watched folder vanished")
        << QStringLiteral("vanish") << QStringLiteral("» больше нет");
    QTest::newRow("the archive vanished, a page came")
        << QStringLiteral("no archive") << QStringLiteral("» нет. Создать его?");
}

void TestFolderWatch::stops()
{
    QFETCH(QString, how);
    QFETCH(QString, why);
    const WindowUnderTest window;
    WatchedFolders folders;
    folders.startWatching(window);
    auto* const box = window.find<QCheckBox>("WatchCheckBox");
    if (how == QStringLiteral("untick"))
        QTest::mouseClick(box, Qt::LeftButton);
    else if (how == QStringLiteral("source"))
        window.find<TDirectoryEdit>("DirectoryEdit1")->setText(folders.archive.path());
    else if (how == QStringLiteral("archive"))
        window.find<TDirectoryEdit>("DirectoryEdit2")->setText(folders.source.path());
    else if (how == QStringLiteral("forum"))
        window.find<QLineEdit>("forum_num")->setText(QStringLiteral("14"));
    else if (how == QStringLiteral("vanish")) {
        QDir(folders.source.path()).removeRecursively();
        // Windows keeps a folder that is watched until its watch lets go.
        if (QFileInfo::exists(folders.source.path()))
            QSKIP("the system keeps the watched folder while it is watched");
    } else if (how == QStringLiteral("no archive")) {
        QVERIFY(QDir(folders.archive.path()).removeRecursively());
        folders.source.write(QStringLiteral("a.htm"), savedPage("201.htm"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!box->isChecked(), 5000);
    const QString last = window.logLines().last();
    QVERIFY2(last.contains(QStringLiteral(" остановлено: ")) && last.endsWith(why),
             qPrintable(last));
    QVERIFY(window.dialogs().shown.empty());
    if (how != QStringLiteral("no archive"))
        return;
    // Stopped before the page was touched.
    QVERIFY(folders.source.exists(QStringLiteral("a.htm")));
    QVERIFY(!window.log().contains(WindowUnderTest::separator));
}

QTEST_MAIN(TestFolderWatch)
#include "tst_folderwatch.moc"
