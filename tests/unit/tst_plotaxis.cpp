// The plot's ticks: round value steps at any span, round local clock times at any zoom with the
// date where a day begins, and the outages read from journal lines and from a log file.
#include "reconnect/reconnecttext.h"
#include "stats/outages.h"
#include "stats/plotaxis.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPlotAxis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valueStepIsOneTwoOrFiveTimesAPowerOfTen_data();
    void valueStepIsOneTwoOrFiveTimesAPowerOfTen();
    void clockTicksFallOnRoundLocalTimes_data();
    void clockTicksFallOnRoundLocalTimes();
    void outagesSpanFromTheLostLineToTheLineSayingItIsBack();
    void outagesAreFoundInALogFileWhateverItsChunks();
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
    QTest::newRow("seconds of travel time") << 1.7 << 6 << 0.5 << 1;
    QTest::newRow("zoomed to milliseconds") << 0.013 << 6 << 0.005 << 3;
    QTest::newRow("exactly five steps of two") << 10.0 << 5 << 2.0 << 0;
    QTest::newRow("a long span") << 86000.0 << 8 << 20000.0 << 0;
    QTest::newRow("no span falls back to one") << 0.0 << 5 << 1.0 << 0;
}

void TestPlotAxis::valueStepIsOneTwoOrFiveTimesAPowerOfTen() {
    QFETCH(double, span);
    QFETCH(int, maxTicks);
    QFETCH(double, step);
    QFETCH(int, decimals);
    const double got = stats::niceStep(span, maxTicks);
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
    QTest::newRow("a minute and a half: every 15 s, with seconds")
        << m + 13 * kHourMs + 5000 << m + 13 * kHourMs + 95000 << 6 << qint64(0)
        << QStringList{"13:00:15|2026-12-16", "13:00:30", "13:00:45", "13:01:00", "13:01:15", "13:01:30"};
    QTest::newRow("across midnight: the new day is named")
        << m - 3.5 * kHourMs << m + 2.2 * kHourMs << 4 << qint64(0)
        << QStringList{"22:00|2026-12-15", "00:00|2026-12-16", "02:00"};
    QTest::newRow("local time nine hours east: hours fall on the local clock")
        << m << m + 5 * kHourMs << 5 << qint64(9 * kHourMs)
        << QStringList{"09:00|2026-12-16", "10:00", "11:00", "12:00", "13:00", "14:00"};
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

void TestPlotAxis::outagesSpanFromTheLostLineToTheLineSayingItIsBack() {
    const QString port = QStringLiteral("/dev/ttyUSB0");
    stats::OutageList list;
    list.take(reconnect::lostLine(QStringLiteral("2026-12-16 14:00:05 "), port));
    // A second loss while away, and unrelated lines, change nothing.
    list.take(reconnect::lostLine(QStringLiteral("2026-12-16 14:00:07 "), port));
    list.take(QStringLiteral("2026-12-16 14:00:08 모션(7, 7, 7, 0) : 1.234초"));
    list.take(reconnect::backLine(QStringLiteral("2026-12-16 14:01:10 "), port, 65000));
    list.take(reconnect::lostLine(QStringLiteral("2026-12-16 15:00:00 "), port));
    QCOMPARE(list.outages().size(), std::size_t(2));
    const qint64 t0 = stats::stampMs(QStringLiteral("2026-12-16 14:00:05 "));
    QVERIFY(t0 > 0);
    QCOMPARE(list.outages()[0].fromMs, t0);
    QCOMPARE(list.outages()[0].toMs, t0 + 65000);
    QCOMPARE(list.outages()[1].fromMs, t0 + 3595000);
    QCOMPARE(list.outages()[1].toMs, qint64(-1));
}

void TestPlotAxis::outagesAreFoundInALogFileWhateverItsChunks() {
    // Enough lines that the reconnection lines straddle the reader's chunks.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("M261216_140000.TXT"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray filler =
        QStringLiteral("2026-12-16 14:00:00 모션(7, 7, 7, 0) : 1.234초\r\n").toLocal8Bit();
    int outages = 0;
    for (int i = 0; i < 60000; ++i) {
        f.write(filler);
        if (i % 7001 == 3000) {
            const QString at =
                QStringLiteral("2026-12-16 %1:00:00 ").arg(10 + outages, 2, 10, QLatin1Char('0'));
            const QString back =
                QStringLiteral("2026-12-16 %1:30:00 ").arg(10 + outages, 2, 10, QLatin1Char('0'));
            f.write((reconnect::lostLine(at, QStringLiteral("COM3")) + QStringLiteral("\r\n")).toLocal8Bit());
            f.write((reconnect::backLine(back, QStringLiteral("COM3"), 1800000) + QStringLiteral("\r\n"))
                        .toLocal8Bit());
            ++outages;
        }
    }
    // The last line without its CR LF, as a log still being written may end.
    f.write(
        reconnect::lostLine(QStringLiteral("2026-12-16 23:59:59 "), QStringLiteral("COM3")).toLocal8Bit());
    f.close();

    stats::OutageList list;
    QVERIFY(list.readLog(path));
    QCOMPARE(int(list.outages().size()), outages + 1);
    for (int i = 0; i < outages; ++i)
        QCOMPARE(list.outages()[std::size_t(i)].toMs - list.outages()[std::size_t(i)].fromMs,
                 qint64(1800000));
    QCOMPARE(list.outages().back().toMs, qint64(-1));
    QVERIFY(!stats::OutageList().readLog(dir.filePath(QStringLiteral("none.TXT"))));
}

QTEST_APPLESS_MAIN(TestPlotAxis)
#include "tst_plotaxis.moc"
