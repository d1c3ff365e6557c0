// Where the window goes on the screen: its designed place when it fits the
// screen's available area there, otherwise moved, and if need be made
// smaller, into that area. Runs on the offscreen platform's own screen of
// 800 by 800 pixels, where the window at its designed place would reach out
// on the right.

#include "WindowTestSupport.h"
#include "window/WindowPlacement.h"

#include <QScreen>

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void placeOnScreen_data();
    void placeOnScreen();
    void theWindowIsMovedIntoTheScreen();
};

void TestWindowPlacement::placeOnScreen_data()
{
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("placed");

    const QRect window(508, 108, 506, 546);
    const QSize minimum(500, 480);
    QTest::newRow("fits where designed") << window << QRect(0, 0, 1920, 1080) << minimum << window;
    QTest::newRow("fits exactly") << window << QRect(508, 108, 506, 546) << minimum << window;
    QTest::newRow("reaches out on the right")
        << window << QRect(0, 0, 800, 800) << minimum << QRect(294, 108, 506, 546);
    QTest::newRow("reaches below a panel")
        << window << QRect(0, 0, 1280, 600) << minimum << QRect(508, 54, 506, 546);
    QTest::newRow("an area that begins elsewhere, as beside a side panel")
        << QRect(10, 10, 506, 546) << QRect(64, 32, 1216, 992) << minimum
        << QRect(64, 32, 506, 546);
    QTest::newRow("taller than the area: as tall as the area")
        << window << QRect(0, 0, 1280, 512) << minimum << QRect(508, 0, 506, 512);
    QTest::newRow("larger than the area even at its minimum: top left in the area")
        << window << QRect(0, 0, 400, 300) << minimum << QRect(0, 0, 500, 480);
    QTest::newRow("a second screen to the left")
        << QRect(-700, 108, 506, 546) << QRect(-1280, 0, 1280, 1024) << minimum
        << QRect(-700, 108, 506, 546);
}

void TestWindowPlacement::placeOnScreen()
{
    QFETCH(QRect, designed);
    QFETCH(QRect, available);
    QFETCH(QSize, minimum);
    QFETCH(QRect, placed);
    QCOMPARE(::placeOnScreen(designed, available, minimum), placed);
}

void TestWindowPlacement::theWindowIsMovedIntoTheScreen()
{
    const WindowUnderTest window;
    const QRect available = window.form().screen()->availableGeometry();
    QCOMPARE(available, QRect(0, 0, 800, 800));
    const QRect frame = window.form().frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(frame.x())
                                                       .arg(frame.y())
                                                       .arg(frame.width())
                                                       .arg(frame.height())));
    QCOMPARE(frame.y(), 108); // it fits there from top to bottom
    QVERIFY(frame.x() < 508); // but not from left to right
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
