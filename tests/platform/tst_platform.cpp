// The platform stand-ins: timers on the virtual clock, the console rule of the port list.
#include "platform/clock.h"
#include "platform/portlist.h"
#include "platform/timer.h"

#include <QTest>

// Apart from the console rule, the tests drive timers by advancing a virtual clock by hand, so
// tick counts are exact and no real time passes.
class TestPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timerTicksEveryIntervalOnlyWhileEnabled();
    void enablingAnEnabledTimerOrSameIntervalDoesNotRestartIt();
    void newIntervalOnARunningTimerRestartsItsCount();
    void scheduledCallsAndTicksFireInDeadlineOrder();
    void aTickThatSleepsIsNotEnteredAgain();
    void consolesAreNeverListed_data();
    void consolesAreNeverListed();
};

namespace {
// A timer on its own virtual clock that counts its ticks.
struct CountingTimer {
    // The clock comes before the timer that holds its address, so it is built first and destroyed
    // last.
    platform::VirtualClock clock;
    platform::Timer t{&clock};
    int ticks = 0;
    explicit CountingTimer(int interval) {
        // The callback captures this, so the object must stay where it was built.
        t.OnTimer = [this] { ++ticks; };
        t.setInterval(interval);
    }
};
} // namespace

void TestPlatform::timerTicksEveryIntervalOnlyWhileEnabled() {
    CountingTimer c(100);
    c.clock.advance(1000);
    QCOMPARE(c.ticks, 0);
    c.t.setEnabled(true);
    c.clock.advance(1000);
    // The tick due at exactly 1000 ms counts, which makes it 10 and not 9.
    QCOMPARE(c.ticks, 10);
    c.t.setEnabled(false);
    c.clock.advance(1000);
    QCOMPARE(c.ticks, 10);
}

void TestPlatform::enablingAnEnabledTimerOrSameIntervalDoesNotRestartIt() {
    CountingTimer c(1000);
    c.t.setEnabled(true);
    c.clock.advance(600);
    c.t.setInterval(1000);
    c.t.setEnabled(true);
    c.clock.advance(400);
    // 600 + 400 reaches the first deadline at 1000 ms. Had either repeated setting restarted the
    // count, the tick would be due at 1600 and ticks would still be 0.
    QCOMPARE(c.ticks, 1);
}

void TestPlatform::newIntervalOnARunningTimerRestartsItsCount() {
    CountingTimer c(1000);
    c.t.setEnabled(true);
    c.clock.advance(600);
    c.t.setInterval(500);
    c.clock.advance(499);
    // The time is now 1099 ms: the old deadline at 1000 has passed without a tick, and the new one
    // is 600 + 500 = 1100.
    QCOMPARE(c.ticks, 0);
    c.clock.advance(1);
    QCOMPARE(c.ticks, 1);
}

void TestPlatform::scheduledCallsAndTicksFireInDeadlineOrder() {
    platform::VirtualClock clock;
    platform::Timer t(&clock);
    QStringList order;
    t.OnTimer = [&] { order << QStringLiteral("tick@%1").arg(clock.nowMs()); };
    t.setInterval(100);
    t.setEnabled(true);
    clock.callAfter(150, [&] { order << QStringLiteral("call@%1").arg(clock.nowMs()); });
    clock.advance(250);
    // One advance passes three deadlines, and each callback reads its own deadline from the clock,
    // not the final 250. The next tick, at 300, lies beyond it.
    QCOMPARE(order, (QStringList{"tick@100", "call@150", "tick@200"}));
}

void TestPlatform::aTickThatSleepsIsNotEnteredAgain() {
    // The port search waits inside a tick, letting other ticks run; its own timer must not
    // start it a second time.
    platform::VirtualClock clock;
    platform::Timer outer(&clock), other(&clock);
    int depth = 0, maxDepth = 0, otherTicks = 0;
    outer.OnTimer = [&] {
        ++depth;
        // Stays at 1 unless a tick starts inside the sleep of an earlier one, which would raise
        // depth to 2.
        maxDepth = std::max(maxDepth, depth);
        clock.sleepMs(500);
        --depth;
    };
    other.OnTimer = [&] { ++otherTicks; };
    outer.setInterval(100);
    other.setInterval(100);
    outer.setEnabled(true);
    other.setEnabled(true);
    clock.advance(100);
    QCOMPARE(maxDepth, 1);
    // The outer tick at 100 ms sleeps until 600, and the other timer has deadlines at 200, 300,
    // 400, 500 and 600 in that span, hence at least 5.
    QVERIFY(otherTicks >= 5);
}

void TestPlatform::consolesAreNeverListed_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("active");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};
    // The active text holds bare device names separated by spaces, with a newline at the end,
    // while the paths carry /dev/. tty0 matches no path and removes nothing; ttyS0 removes
    // /dev/ttyS0.
    QTest::newRow("serial console") << all << "tty0 ttyS0\n" << QStringList{"/dev/ttyS1", "/dev/ttyUSB0"};
    QTest::newRow("no console file") << all << "" << all;
    QTest::newRow("usb console") << all << "ttyUSB0" << QStringList{"/dev/ttyS0", "/dev/ttyS1"};
}

void TestPlatform::consolesAreNeverListed() {
    QFETCH(QStringList, paths);
    QFETCH(QString, active);
    QFETCH(QStringList, expected);
    QCOMPARE(platform::withoutConsoles(paths, active), expected);
}

// No application object is created; the virtual clock is advanced by direct calls and needs no
// event loop.
QTEST_APPLESS_MAIN(TestPlatform)
#include "tst_platform.moc"
