#include "platform/ChangeTimeGranule.h"

#include <QTest>

#include <chrono>

// When a change time can be trusted to show every later write: the coarse
// clock must be a whole granule of the file system's clock past it.

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// An even second, as a FAT clock writes them.
constexpr auto evenSecond = 1'700'000'000s;

Clock::time_point at(Clock::duration sinceEpoch)
{
    return Clock::time_point(sinceEpoch);
}

qint64 nanosecondsOf(Clock::duration duration)
{
    return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count());
}

} // namespace

class TestChangeTimeGranule : public QObject {
    Q_OBJECT

private slots:
    void trustsAChangeTimeOnlyAGranuleLater_data();
    void trustsAChangeTimeOnlyAGranuleLater();
};

void TestChangeTimeGranule::trustsAChangeTimeOnlyAGranuleLater_data()
{
    QTest::addColumn<qint64>("changed"); // nanoseconds since the epoch
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("granule"); // nanoseconds
    QTest::addColumn<bool>("laterWritesShow");

    const auto row = [](const char* name, Clock::duration changed, Clock::duration now,
                        Clock::duration granule, bool shows) {
        QTest::newRow(name) << nanosecondsOf(changed) << nanosecondsOf(now)
                            << nanosecondsOf(granule) << shows;
    };
    // A whole second may be a FAT time, two seconds apart, as the file
    // system's clock cannot be told from the time alone.
    const auto odd = evenSecond + 1s;
    row("whole-second clock, a second on", odd, odd + 1s, 2s, false);
    row("whole-second clock, just short of two seconds on", odd, odd + 2s - 1ms, 2s, false);
    row("whole-second clock, two seconds on", odd, odd + 2s, 2s, true);
    row("two-second FAT clock, a second on", evenSecond, evenSecond + 1s, 2s, false);
    row("two-second FAT clock, just short of two seconds on", evenSecond, evenSecond + 2s - 1ns, 2s,
        false);
    row("two-second FAT clock, two seconds on", evenSecond, evenSecond + 2s, 2s, true);
    row("two-second FAT clock, a minute on", evenSecond, evenSecond + 60s, 2s, true);
    // A fraction says a finer clock: exFAT's ten milliseconds at the most.
    const auto fine = evenSecond + 123'456'789ns;
    row("nanosecond clock, a millisecond on", fine, fine + 1ms, 10ms, false);
    row("nanosecond clock, just short of ten milliseconds on", fine, fine + 10ms - 1ns, 10ms,
        false);
    row("nanosecond clock, ten milliseconds on", fine, fine + 10ms, 10ms, true);
    row("nanosecond clock, a second on", fine, fine + 1s, 10ms, true);
    const auto exFat = evenSecond + 10ms;
    row("ten-millisecond exFAT clock, five milliseconds on", exFat, exFat + 5ms, 10ms, false);
    row("ten-millisecond exFAT clock, ten milliseconds on", exFat, exFat + 10ms, 10ms, true);
    row("equal times, whole seconds", odd, odd, 2s, false);
    row("equal times, nanoseconds", fine, fine, 10ms, false);
    row("a clock set back, whole seconds", odd, odd - 5s, 2s, false);
    row("a clock set back, nanoseconds", fine, fine - 1ms, 10ms, false);
    row("a clock set back a day", fine, fine - 24h, 10ms, false);
}

void TestChangeTimeGranule::trustsAChangeTimeOnlyAGranuleLater()
{
    QFETCH(qint64, changed);
    QFETCH(qint64, now);
    QFETCH(qint64, granule);
    QFETCH(bool, laterWritesShow);

    const Clock::time_point changedAt =
        at(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(changed)));
    const Clock::time_point nowAt =
        at(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(now)));
    QCOMPARE(nanosecondsOf(changeTimeGranule(changedAt)), granule);
    QCOMPARE(::laterWritesShow(changedAt, nowAt), laterWritesShow);
}

QTEST_APPLESS_MAIN(TestChangeTimeGranule)
#include "tst_changetimegranule.moc"
