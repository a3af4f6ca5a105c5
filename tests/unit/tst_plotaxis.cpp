// The plot's ticks: round value steps at any span, round local clock times at any zoom with the
// date where a day begins.
#include "stats/plotaxis.h"

#include <QDateTime>
#include <QTest>

// Checks the tick functions by table: niceStep and decimalsForStep for values, clockTicks for
// times. The value test hands the step it got, not the one expected, to decimalsForStep, so
// rounding noise in the step must not add decimals. Times are milliseconds since the epoch held as
// doubles, and the zone is passed in as an offset, so the machine's own zone has no effect.
class TestPlotAxis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valueStepIsOneTwoOrFiveTimesAPowerOfTen_data();
    void valueStepIsOneTwoOrFiveTimesAPowerOfTen();
    void clockTicksFallOnRoundLocalTimes_data();
    void clockTicksFallOnRoundLocalTimes();
};

namespace {
constexpr qint64 kHourMs = 3600 * 1000;
// 2026-12-16 00:00:00 UTC.
const qint64 kMidnightUtc = QDateTime(QDate(2026, 12, 16), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
} // namespace

void TestPlotAxis::valueStepIsOneTwoOrFiveTimesAPowerOfTen_data() {
    QTest::addColumn<double>("span");
    QTest::addColumn<int>("maxTicks");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    // 1.7 / 6 is about 0.28, and the next step of the 1, 2, 5 series is 0.5, which needs one
    // decimal.
    QTest::newRow("seconds of travel time") << 1.7 << 6 << 0.5 << 1;
    QTest::newRow("zoomed to milliseconds") << 0.013 << 6 << 0.005 << 3;
    // 10 / 5 is 2 exactly and must stay 2; a rounding error upwards would push it to 5.
    QTest::newRow("exactly five steps of two") << 10.0 << 5 << 2.0 << 0;
    // 86000 / 8 = 10750 is just over 10000, so the step goes up to 20000.
    QTest::newRow("a long span") << 86000.0 << 8 << 20000.0 << 0;
    // Zero has no power of ten to scale by, so a fixed step stands in.
    QTest::newRow("no span falls back to one") << 0.0 << 5 << 1.0 << 0;
}

void TestPlotAxis::valueStepIsOneTwoOrFiveTimesAPowerOfTen() {
    QFETCH(double, span);
    QFETCH(int, maxTicks);
    QFETCH(double, step);
    QFETCH(int, decimals);
    const double got = stats::niceStep(span, maxTicks);
    // The tolerance is relative because steps run from 0.005 to 20000 and decimal fractions are
    // not exact in binary.
    QVERIFY2(qAbs(got - step) < step * 1e-9, qPrintable(QString::number(got)));
    QCOMPARE(stats::decimalsForStep(got), decimals);
}

void TestPlotAxis::clockTicksFallOnRoundLocalTimes_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("maxTicks");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QStringList>("labels"); // time, and "|date" where one is shown
    const double m = double(kMidnightUtc);
    // From 13:00:05 to 13:01:35 is 90 s, and 90 / 6 = 15. The first tick carries the date although
    // no day begins there.
    QTest::newRow("a minute and a half: every 15 s, with seconds")
        << m + 13 * kHourMs + 5000 << m + 13 * kHourMs + 95000 << 6 << qint64(0)
        << QStringList{"13:00:15|2026-12-16", "13:00:30", "13:00:45", "13:01:00", "13:01:15", "13:01:30"};
    // From 20:30 to 02:12 is 5.7 h; a quarter of that is about 1.4 h, so ticks fall on every
    // second hour.
    QTest::newRow("across midnight: the new day is named")
        << m - 3.5 * kHourMs << m + 2.2 * kHourMs << 4 << qint64(0)
        << QStringList{"22:00|2026-12-15", "00:00|2026-12-16", "02:00"};
    // Five steps of an hour give six ticks, as both ends of the range are ticks themselves.
    QTest::newRow("local time nine hours east: hours fall on the local clock")
        << m << m + 5 * kHourMs << 5 << qint64(9 * kHourMs)
        << QStringList{"09:00|2026-12-16", "10:00", "11:00", "12:00", "13:00", "14:00"};
    // Starting one second past midnight leaves that midnight out, so the first tick is the next
    // day's.
    QTest::newRow("three days: whole days at local midnight")
        << m + 1000 << m + 3.5 * 24 * kHourMs << 4 << qint64(0)
        << QStringList{"00:00|2026-12-17", "00:00|2026-12-18", "00:00|2026-12-19"};
}

void TestPlotAxis::clockTicksFallOnRoundLocalTimes() {
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, maxTicks);
    QFETCH(qint64, offset);
    QFETCH(QStringList, labels);
    QStringList got;
    for (const stats::ClockTick &t : stats::clockTicks(from, to, maxTicks, offset)) {
        QVERIFY(t.ms >= from && t.ms <= to);
        got << (t.date.isEmpty() ? t.time : t.time + QLatin1Char('|') + t.date);
    }
    QCOMPARE(got, labels);
}

QTEST_APPLESS_MAIN(TestPlotAxis)
#include "tst_plotaxis.moc"
