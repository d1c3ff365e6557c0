/*
 * Checks how PageArrivals decides that a saved page has stopped changing and may be handed out,
 * and how stampPages tells one state of a folder from the next. The timing cases build stamps by
 * hand and pass every moment in as an argument, so two seconds of stillness cost no waiting. They
 * feed a look at the folder, then ask what has settled by that moment. The last case works on real
 * files in a temporary folder and compares the stamps taken before and after each change.
 */
#include "TestFolder.h"
#include "folders/PageArrivals.h"

#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using Clock = PageArrivals::Clock;

namespace {

// The last three fields stay zero and the modified time has a default, so two stamps made from
// different sizes differ in size alone.
ArrivalStamp stamp(qint64 size, qint64 modified = 1000)
{
    return {size, modified, 0, 0, 0};
}

} // namespace

class TestPageArrivals : public QObject {
    Q_OBJECT

private slots:
    void settlesOnlyWhatStaysStill_data();
    void settlesOnlyWhatStaysStill();
    void anIdleWatchSetsNoDeadline();
    void aPageHeldShutSettlesAgain();
    void stampsTheFoldersNamedAfterAPage();
};

// Each step is a look at the folder (the page's size, -1 for gone) at a
// moment in milliseconds, then what has settled by then.
void TestPageArrivals::settlesOnlyWhatStaysStill_data()
{
    // The three lists run in parallel, one entry per look. The test loops over the length of
    // sizes, so a new row needs moments and settled just as long.
    QTest::addColumn<bool>("thereAtStart");
    QTest::addColumn<QList<int>>("sizes");    // at each look, -1: gone
    QTest::addColumn<QList<int>>("moments");  // of each look, in ms
    QTest::addColumn<QList<bool>>("settled"); // the page handed out after that look

    QTest::newRow("a new page, still for two seconds")
        << false << QList<int>{10, 10} << QList<int>{0, 2000} << QList<bool>{false, true};
    QTest::newRow("not a moment early")
        << false << QList<int>{10, 10} << QList<int>{0, 1999} << QList<bool>{false, false};
    // A writer that pauses up to a second between writes is still writing.
    QTest::newRow("written in pieces a second apart")
        << false << QList<int>{10, 20, 30, 30, 30} << QList<int>{0, 1000, 2000, 3999, 4000}
        << QList<bool>{false, false, false, false, true};
    // The third look, at 5000, finds the page unchanged since it was handed out and must give
    // nothing.
    QTest::newRow("handed out once") << false << QList<int>{10, 10, 10} << QList<int>{0, 2000, 5000}
                                     << QList<bool>{false, true, false};
    // The new size at 3000 starts the count afresh, so the second hand-out is due at 3000 + 2000 =
    // 5000.
    QTest::newRow("again after it changes")
        << false << QList<int>{10, 10, 11, 11} << QList<int>{0, 2000, 3000, 5000}
        << QList<bool>{false, true, false, true};
    QTest::newRow("there at the start: left alone")
        << true << QList<int>{10, 10} << QList<int>{0, 5000} << QList<bool>{false, false};
    QTest::newRow("there at the start, then saved again")
        << true << QList<int>{10, 12, 12} << QList<int>{0, 100, 2100}
        << QList<bool>{false, false, true};
    // The look at 3000 is past the 2000 at which the page would have settled, yet a page that has
    // gone must not be handed out.
    QTest::newRow("gone before it settled")
        << false << QList<int>{10, -1, -1} << QList<int>{0, 1000, 3000}
        << QList<bool>{false, false, false};
}

void TestPageArrivals::settlesOnlyWhatStaysStill()
{
    QFETCH(bool, thereAtStart);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, moments);
    QFETCH(QList<bool>, settled);
    const QString name = QStringLiteral("2296.htm");
    const Clock::time_point start{};
    const auto at = [&](qsizetype look) {
        return start + std::chrono::milliseconds(moments[look]);
    };
    // A size of -1 leaves the name out of the map altogether, which is how a missing page looks to
    // PageArrivals.
    const auto folderAt = [&](qsizetype look) {
        ArrivalStamps stamps;
        if (sizes[look] >= 0)
            stamps.emplace(name, stamp(sizes[look]));
        return stamps;
    };
    // For a page there at the start, the constructor gets the same stamps as look 0, so that first
    // look shows no change.
    PageArrivals arrivals(thereAtStart ? folderAt(0) : ArrivalStamps{});
    QCOMPARE(arrivals.waitingAtStart(), thereAtStart ? 1 : 0);
    for (qsizetype look = 0; look < sizes.size(); ++look) {
        arrivals.look(folderAt(look), at(look));
        const QStringList handed = arrivals.takeSettled(at(look));
        // The whole list is compared, so a page handed out early, late or twice fails at the look
        // where it happens.
        QVERIFY2(handed == (settled[look] ? QStringList{name} : QStringList()),
                 qPrintable(QStringLiteral("look %1: %2").arg(look).arg(handed.join(u','))));
    }
}

void TestPageArrivals::anIdleWatchSetsNoDeadline()
{
    PageArrivals arrivals({{QStringLiteral("old.htm"), stamp(5)}});
    const Clock::time_point start{};
    arrivals.look({{QStringLiteral("old.htm"), stamp(5)}}, start);
    QCOMPARE(arrivals.nextDeadline(), std::nullopt);
    arrivals.look({{QStringLiteral("old.htm"), stamp(5)}, {QStringLiteral("new.htm"), stamp(1)}},
                  start + 300ms);
    // The deadline counts from the look that first showed new.htm, at 300 ms, not from the first
    // look of all.
    QCOMPARE(arrivals.nextDeadline(), start + 300ms + PageArrivals::settleTime);
    QCOMPARE(arrivals.settling(), QStringList{QStringLiteral("new.htm")});
    QCOMPARE(arrivals.takeSettled(start + 2300ms), QStringList{QStringLiteral("new.htm")});
    // Once the page is handed out nothing is left to wait for, and the deadline goes.
    QCOMPARE(arrivals.nextDeadline(), std::nullopt);
}

void TestPageArrivals::aPageHeldShutSettlesAgain()
{
    PageArrivals arrivals({});
    const Clock::time_point start{};
    arrivals.look({{QStringLiteral("a.htm"), stamp(5)}}, start);
    QCOMPARE(arrivals.takeSettled(start + 2s), QStringList{QStringLiteral("a.htm")});
    // The count restarts from the moment passed in, with no new look needed: at 3 s only one
    // second has gone by, at 4 s the full two.
    arrivals.settleAgain(QStringLiteral("a.htm"), start + 2s);
    QCOMPARE(arrivals.takeSettled(start + 3s), QStringList());
    QCOMPARE(arrivals.takeSettled(start + 4s), QStringList{QStringLiteral("a.htm")});
}

// A picture added to the page's folder, or grown, keeps the page settling;
// a browser's temporary file is no page until it takes a page's name.
void TestPageArrivals::stampsTheFoldersNamedAfterAPage()
{
    const TestFolder folder;
    folder.write(QStringLiteral("Тема.htm"), "page");
    folder.write(QStringLiteral("Другая.htm.crdownload"), "part of a page");
    folder.write(QStringLiteral("Третья.htm.part"), "part of a page");
    folder.makeFolder(QStringLiteral("Тема_files"));
    const ArrivalStamps before = stampPages(folder.path());
    // One entry for three files: the names ending in .crdownload and .part are left out.
    QCOMPARE(before.size(), std::size_t(1));
    QVERIFY(before.contains(QStringLiteral("Тема.htm")));

    // The page file itself is not touched here, so a differing stamp can only come from its
    // folder.
    folder.write(QStringLiteral("Тема_files/pic.png"), "picture");
    const ArrivalStamps withPicture = stampPages(folder.path());
    QVERIFY(!(withPicture.at(QStringLiteral("Тема.htm")) == before.at(QStringLiteral("Тема.htm"))));

    folder.makeFolder(QStringLiteral("Тема_files/css"));
    folder.write(QStringLiteral("Тема_files/css/a.css"), "body {}");
    const ArrivalStamps deeper = stampPages(folder.path());
    QVERIFY(!(deeper.at(QStringLiteral("Тема.htm")) == withPicture.at(QStringLiteral("Тема.htm"))));
    // Only the folder beside the page is listed, not the css folder inside it.
    QCOMPARE(namedCompanionFolders(folder.path(), QStringLiteral("Тема.htm")),
             QStringList{QStringLiteral("Тема_files")});

    // Another page's folder is not this page's.
    folder.makeFolder(QStringLiteral("Другая_files"));
    folder.write(QStringLiteral("Другая_files/x.png"), "x");
    QVERIFY(stampPages(folder.path()).at(QStringLiteral("Тема.htm")) ==
            deeper.at(QStringLiteral("Тема.htm")));
    // A folder that does not exist gives an empty map.
    QCOMPARE(stampPages(folder.path() + QStringLiteral("/nowhere")), ArrivalStamps());
}

QTEST_APPLESS_MAIN(TestPageArrivals)
#include "tst_pagearrivals.moc"
