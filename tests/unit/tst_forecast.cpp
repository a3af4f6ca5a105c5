// The forecast of wear: the Theil–Sen line and its intervals on known points, the states and
// texts of a row, its record fields, and whether it is right on synthetic runs of known drift with
// noise and outliers, over fixed tables of seeds: with independent noise the 90 % interval must
// hold the true crossing (in moves) in at least 85 % of 400 runs and the point estimate lie within
// 15 % of it in 90 %; a run with no drift must not be given a crossing near the data in more than
// 10 of 100. Under a slow wander (a bench's temperature, correlated over 30 minutes or 2 hours) at
// least 80 % of the crossings given hold the truth and no drift gives a crossing in at most 10 of
// 100; a pause between runs stretches nothing; accelerating wear, a step and a daily cycle give no
// confident wrong crossing.
#include "forecast/forecast.h"
#include "run/judged.h"
#include "run/runfile.h"
#include "rundata/movestats.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <ctime>
#include <limits>
#include <random>

using forecast::Forecast;
using forecast::State;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A synthetic row: a move every `every` seconds for `hours` of running, travel time base (1 +
// drift t + accel t²) with multiplicative Gaussian noise of `noise`, a share `outliers` of moves
// three times as slow (an alarm's or an odd move's), and optionally a rest of `restMin` minutes
// after every `runMin` minutes of running, as the self test does. Wear grows with the moves (t is
// running time). On top, as a bench's temperature moves travel times: a slow wander of `wander`
// (its standard deviation, as a share) correlated over `wanderMin` minutes (an AR(1) series over
// the clock), a daily cycle of `cycle` (its amplitude) and a step of `stepPct` percent after
// `stepH` hours. A pause of `pauseH` hours after `pauseAfterH` hours of running moves the clock
// on without moves. Times are kept to the millisecond, like the table's.
struct Synthetic {
    double base = 1.0;
    double driftPctPerH = 1.0;
    double accelPctPerH2 = 0.0;
    double hours = 12.0;
    double every = 5.0;
    double noise = 0.03;
    double outliers = 0.02;
    double runMin = 0.0, restMin = 0.0;
    double wander = 0.0, wanderMin = 30.0;
    double cycle = 0.0;
    double stepH = 0.0, stepPct = 0.0;
    double pauseAfterH = 0.0, pauseH = 0.0;
    // Run time at which the row starts, seconds: a row need not start with the program.
    double offsetS = 600.0;

    void make(unsigned seed, std::vector<float> &at, std::vector<float> &travel) const {
        std::mt19937_64 rng(seed);
        std::normal_distribution<double> gauss(0.0, 1.0);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        at.clear();
        travel.clear();
        // The wander draws from a generator of its own, so that the moves' noise of a seed is the
        // same with and without it.
        std::mt19937_64 wanderRng(seed + 1000003);
        std::normal_distribution<double> wanderGauss(0.0, 1.0);
        const double phi = wander > 0.0 ? std::exp(-every / (wanderMin * 60.0)) : 0.0;
        double w = wander * wanderGauss(wanderRng);
        for (double t = 0.0; t <= hours * 3600.0; t += every) {
            w = phi * w + wander * std::sqrt(1.0 - phi * phi) * wanderGauss(wanderRng);
            if (runMin > 0.0 && std::fmod(t, (runMin + restMin) * 60.0) >= runMin * 60.0)
                continue;
            const double clock = t + (pauseH > 0.0 && t > pauseAfterH * 3600.0 ? pauseH * 3600.0 : 0.0);
            double v = level(running(t)) * (1.0 + w + cycle * std::sin(2.0 * kPi * clock / 86400.0)) *
                       (1.0 + noise * gauss(rng));
            if (stepPct != 0.0 && t >= stepH * 3600.0)
                v *= 1.0 + stepPct / 100.0;
            if (unit(rng) < outliers)
                v *= 3.0;
            at.push_back(rundata::fromMilliseconds(rundata::toMilliseconds(offsetS + clock)));
            travel.push_back(rundata::fromMilliseconds(rundata::toMilliseconds(v)));
        }
    }

    // The seconds of running in the first t seconds of the test, rests left out.
    double running(double t) const {
        if (runMin <= 0.0)
            return t;
        const double period = (runMin + restMin) * 60.0;
        return std::floor(t / period) * runMin * 60.0 + std::min(std::fmod(t, period), runMin * 60.0);
    }
    // The share of the test's time that runs.
    double duty() const { return runMin > 0.0 ? runMin / (runMin + restMin) : 1.0; }

    // The trend without noise, t seconds of running after the row's start.
    double level(double t) const {
        const double h = t / 3600.0;
        return base * (1.0 + driftPctPerH / 100.0 * h + accelPctPerH2 / 100.0 * h * h);
    }

    // The true median at t: the outliers lift it to the noise's quantile 0.5 / (1 - outliers).
    double trueMedian(double t) const {
        const double q = inverseNormal(0.5 / (1.0 - outliers));
        return level(t) * (1.0 + noise * q);
    }

    // The limit whose true crossing lies `ahead` hours after the test's end, the test going on
    // as it ran.
    double limitAhead(double ahead) const {
        return trueMedian(running(hours * 3600.0) + ahead * 3600.0 * duty());
    }

    static double inverseNormal(double p) {
        double lo = -10.0, hi = 10.0;
        for (int i = 0; i < 80; ++i) {
            const double mid = (lo + hi) / 2.0;
            (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
        }
        return (lo + hi) / 2.0;
    }
};

Forecast forecastOf(const std::vector<float> &at, const std::vector<float> &travel,
                    const forecast::TravelLimits &limits, qint64 originMs = 0) {
    forecast::Workspace ws;
    return forecast::forecastRow(at.data(), travel.data(), at.size(), limits, originMs, ws);
}

forecast::TravelLimits medianLimit(double s) {
    forecast::TravelLimits l;
    l.medianMaxS = s;
    return l;
}

} // namespace

Q_DECLARE_METATYPE(State)

class TestForecast : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theilSenFindsAnExactLineWithAClosedInterval();
    void theilSenIgnoresAFewWildPoints();
    void theilSenGivesNothingWithoutTwoDistinctTimes();
    void aRowIsForecastOnlyWithEnoughData_data();
    void aRowIsForecastOnlyWithEnoughData();
    void aRowAlreadyOverItsLimitIsExceeded();
    void theP99LimitDecidesWhenItIsReachedFirst();
    void aP99LimitAloneNeedsSlicesOfFiftyMoves();
    void theCrossingTextNamesHoursIntervalAndClockTime_data();
    void theCrossingTextNamesHoursIntervalAndClockTime();
    void theSlopeTextGivesItsIntervalOrItsOpenSide();
    void theClockTimeIsInTheRunsZoneWithItsOffset_data();
    void theClockTimeIsInTheRunsZoneWithItsOffset();
    void anOlderFileReadInSeoulGivesTheCrossingOnItsOwnClock();
    void theRecordHoldsTheForecastOrItsReason();
    void theIntervalHoldsTheTrueCrossingAtItsLevel_data();
    void theIntervalHoldsTheTrueCrossingAtItsLevel();
    void noDriftGivesNoCrossingNearTheData_data();
    void noDriftGivesNoCrossingNearTheData();
    void theIntervalHoldsUnderASlowWander_data();
    void theIntervalHoldsUnderASlowWander();
    void aWanderWithoutDriftRarelyGivesACrossing_data();
    void aWanderWithoutDriftRarelyGivesACrossing();
    void aPauseBetweenRunsDoesNotStretchTheCrossing();
    void dataThatAreNotAStraightLineGiveNoConfidentWrongCrossing_data();
    void dataThatAreNotAStraightLineGiveNoConfidentWrongCrossing();
};

void TestForecast::theilSenFindsAnExactLineWithAClosedInterval() {
    std::vector<double> x, y, scratch;
    for (int i = 0; i < 10; ++i) {
        x.push_back(i * 100.0);
        y.push_back(2.0 + 0.01 * i * 100.0);
    }
    forecast::Line l;
    QVERIFY(forecast::theilSen(x.data(), y.data(), x.size(), 0.9, &l, scratch));
    QCOMPARE(l.slope, 0.01);
    QCOMPARE(l.slopeLow, 0.01);
    QCOMPARE(l.slopeHigh, 0.01);
    QCOMPARE(l.pivotX, 450.0);
    QCOMPARE(l.pivotY, 6.5);
    QCOMPARE(l.pivotLow, 6.5);
    QCOMPARE(l.pivotHigh, 6.5);
}

void TestForecast::theilSenIgnoresAFewWildPoints() {
    // Twenty points on y = 1 + 0.5 x with small alternating noise, two of them thrown far off:
    // least squares would be pulled well away, the median of the pairwise slopes is not.
    std::vector<double> x, y, scratch;
    for (int i = 0; i < 20; ++i) {
        x.push_back(i);
        y.push_back(1.0 + 0.5 * i + (i % 2 ? 0.05 : -0.05));
    }
    y[3] += 40.0;
    y[17] -= 40.0;
    forecast::Line l;
    QVERIFY(forecast::theilSen(x.data(), y.data(), x.size(), 0.9, &l, scratch));
    QVERIFY2(std::abs(l.slope - 0.5) < 0.02, qPrintable(QString::number(l.slope)));
    QVERIFY(l.slopeLow <= l.slope && l.slope <= l.slopeHigh);
    QVERIFY(l.slopeLow > 0.4 && l.slopeHigh < 0.6);
    QVERIFY(std::abs(l.pivotY - (1.0 + 0.5 * 9.5)) < 0.1);
}

void TestForecast::theilSenGivesNothingWithoutTwoDistinctTimes() {
    const std::vector<double> x{5.0, 5.0, 5.0}, y{1.0, 2.0, 3.0};
    std::vector<double> scratch;
    forecast::Line l;
    QVERIFY(!forecast::theilSen(x.data(), y.data(), x.size(), 0.9, &l, scratch));
}

void TestForecast::aRowIsForecastOnlyWithEnoughData_data() {
    QTest::addColumn<double>("hours");
    QTest::addColumn<double>("every");
    QTest::addColumn<bool>("limit");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("no travel-time limit") << 12.0 << 5.0 << false << State::NoLimit << QString();
    QTest::newRow("1.2 hours of running")
        << 1.2 << 5.0 << true << State::TooLittle << QStringLiteral("데이터 부족 (1.2시간, 2시간 필요)");
    // Just short of the need never reads as it.
    QTest::newRow("1.98 hours of running")
        << 1.98 << 5.0 << true << State::TooLittle << QStringLiteral("데이터 부족 (1.9시간, 2시간 필요)");
    QTest::newRow("a move every two minutes for three hours: 91 moves")
        << 3.0 << 120.0 << true << State::TooLittle << QStringLiteral("데이터 부족 (91회, 100회 필요)");
    QTest::newRow("exactly enough: 2 hours, 101 moves")
        << 2.0 << 72.0 << true << State::Crossing << QString();
}

void TestForecast::aRowIsForecastOnlyWithEnoughData() {
    QFETCH(double, hours);
    QFETCH(double, every);
    QFETCH(bool, limit);
    QFETCH(State, state);
    QFETCH(QString, text);
    Synthetic s;
    s.hours = hours;
    s.every = every;
    s.driftPctPerH = 10.0;
    s.noise = 0.005;
    s.outliers = 0.0;
    std::vector<float> at, travel;
    s.make(1, at, travel);
    const Forecast f =
        forecastOf(at, travel, limit ? medianLimit(s.limitAhead(5.0)) : forecast::TravelLimits());
    QCOMPARE(f.state, state);
    if (!text.isEmpty())
        QCOMPARE(forecast::forecastText(f), text);
}

void TestForecast::aRowAlreadyOverItsLimitIsExceeded() {
    // The median of the whole run is under the limit, but the trend at the last move is over it.
    Synthetic s;
    s.driftPctPerH = 5.0;
    std::vector<float> at, travel;
    s.make(2, at, travel);
    const Forecast f = forecastOf(at, travel, medianLimit(s.trueMedian(10.0 * 3600.0)));
    QCOMPARE(f.state, State::Exceeded);
    QCOMPARE(forecast::forecastText(f), QStringLiteral("이미 초과"));
    QVERIFY(f.slopePctPerH > 4.0 && f.slopePctPerH < 6.0);
}

void TestForecast::theP99LimitDecidesWhenItIsReachedFirst() {
    Synthetic s;
    s.driftPctPerH = 5.0;
    s.every = 2.0; // about 450 moves a slice, enough for a p99 of each
    s.outliers = 0.0;
    std::vector<float> at, travel;
    s.make(3, at, travel);
    forecast::TravelLimits l;
    l.medianMaxS = s.limitAhead(20.0);
    // The p99 stands about 2.33 noise widths over the median: a limit as high over the median's
    // is reached far sooner.
    l.p99MaxS = *l.medianMaxS * 1.03;
    const Forecast f = forecastOf(at, travel, l);
    QCOMPARE(f.state, State::Crossing);
    QCOMPARE(f.key, forecast::Key::P99);
    l.p99MaxS = *l.medianMaxS * 1.5;
    QCOMPARE(forecastOf(at, travel, l).key, forecast::Key::Median);
}

void TestForecast::aP99LimitAloneNeedsSlicesOfFiftyMoves() {
    Synthetic s;
    s.driftPctPerH = 5.0;
    s.every = 15.0; // 2881 moves in 48 slices of 60
    std::vector<float> at, travel;
    s.make(4, at, travel);
    forecast::TravelLimits l;
    l.p99MaxS = 100.0;
    QVERIFY(forecastOf(at, travel, l).state != State::TooLittle);
    s.every = 30.0; // 1441 moves: 48 slices of 30
    s.make(4, at, travel);
    const Forecast f = forecastOf(at, travel, l);
    QCOMPARE(f.state, State::TooLittle);
    QCOMPARE(forecast::forecastText(f), QStringLiteral("데이터 부족 (구간 0개, 6개 필요)"));
}

void TestForecast::theCrossingTextNamesHoursIntervalAndClockTime_data() {
    QTest::addColumn<int>("fit");
    QTest::addColumn<double>("moves");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("hours");
    QTest::addColumn<double>("lowHours");
    QTest::addColumn<double>("highHours");
    QTest::addColumn<QString>("text");
    QTest::newRow("a straight line")
        << int(forecast::Fit::Whole) << 12345.0 << 8420.0 << 19870.0 << 37.2 << 25.4 << 59.6
        << QStringLiteral(
               "한계 도달 예상: 약 12,000회 후 (8,400–20,000회), 지금 속도로 약 37시간 (25–60시간), "
               "2026-12-19 14시경 UTC+09:00");
    QTest::newRow("accelerating, near")
        << int(forecast::Fit::Accelerating) << 3212.0 << 0.0 << 7170.0 << 4.46 << 0.0 << 9.96
        << QStringLiteral(
               "한계 도달 예상 (가속 중): 약 3,200회 후 (0–7,200회), 지금 속도로 약 4.5시간 (0.0–10시간), "
               "2026-12-19 14시경 UTC+09:00");
    // A narrow interval far ahead keeps its tenths rather than reading "24–24시간".
    QTest::newRow("after a step, narrow")
        << int(forecast::Fit::AfterStep) << 95.0 << 94.0 << 1234567.0 << 24.02 << 23.71 << 24.36
        << QStringLiteral(
               "한계 도달 예상 (단계 변화 뒤부터): 약 95회 후 (94–1,200,000회), 지금 속도로 약 24.0시간 "
               "(23.7–24.4시간), 2026-12-19 14시경 UTC+09:00");
}

void TestForecast::theCrossingTextNamesHoursIntervalAndClockTime() {
    QFETCH(int, fit);
    QFETCH(double, moves);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, hours);
    QFETCH(double, lowHours);
    QFETCH(double, highHours);
    QFETCH(QString, text);
    Forecast f;
    f.state = State::Crossing;
    f.fit = forecast::Fit(fit);
    f.crossingMoves = moves;
    f.lowMoves = low;
    f.highMoves = high;
    f.crossingS = hours * 3600;
    f.lowS = lowHours * 3600;
    f.highS = highHours * 3600;
    // 13:40 in Seoul, whatever zone the test runs in: the file's own offset.
    f.zone.utcOffsetSeconds = 9 * 3600;
    f.atMs = QDateTime(QDate(2026, 12, 19), QTime(4, 40), QTimeZone::utc()).toMSecsSinceEpoch();
    QCOMPARE(forecast::forecastText(f), text);
}

void TestForecast::theSlopeTextGivesItsIntervalOrItsOpenSide() {
    Forecast f;
    f.state = State::NoTrend;
    f.key = forecast::Key::Median;
    f.slopePctPerH = 1.234;
    f.slopeLowPctPerH = 0.951;
    f.slopeHighPctPerH = 1.449;
    QCOMPARE(forecast::slopeText(f), QStringLiteral("중앙값 추세 +1.23 %/시간 (0.95–1.45, 90 % 구간)"));
    f.slopeLowPctPerH = -std::numeric_limits<double>::infinity();
    QCOMPARE(forecast::slopeText(f), QStringLiteral("중앙값 추세 +1.23 %/시간 (-∞–1.45, 90 % 구간)"));
}

void TestForecast::theClockTimeIsInTheRunsZoneWithItsOffset_data() {
    QTest::addColumn<QByteArray>("readerZone");
    QTest::addColumn<bool>("fileOffset");
    QTest::addColumn<QString>("clock");
    // The crossing falls at 05:00 UTC, 14:00 in Seoul.
    QTest::newRow("a file with +09:00 read in Berlin")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << true << QStringLiteral("2026-12-19 14시경 UTC+09:00");
    QTest::newRow("a file with +09:00 read in Seoul")
        << QByteArray("KST-9") << true << QStringLiteral("2026-12-19 14시경 UTC+09:00");
    QTest::newRow("a live run in Berlin")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << false << QStringLiteral("2026-12-19 06시경 UTC+01:00");
}

void TestForecast::theClockTimeIsInTheRunsZoneWithItsOffset() {
    QFETCH(QByteArray, readerZone);
    QFETCH(bool, fileOffset);
    QFETCH(QString, clock);
    const QByteArray was = qgetenv("TZ");
    qputenv("TZ", readerZone);
    tzset();
    Forecast f;
    f.state = State::Crossing;
    f.crossingMoves = f.lowMoves = f.highMoves = 1000.0;
    f.crossingS = f.lowS = f.highS = 3600.0;
    if (fileOffset)
        f.zone.utcOffsetSeconds = 9 * 3600;
    f.atMs = QDateTime(QDate(2026, 12, 19), QTime(5, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    const QString text = forecast::forecastText(f);
    QJsonObject row;
    forecast::insertForecastFields(row, f);
    qputenv("TZ", was);
    tzset();
    QVERIFY2(text.endsWith(clock), qPrintable(text));
    const QString at =
        row.value(QStringLiteral("forecast")).toObject().value(QStringLiteral("at")).toString();
    QCOMPARE(QDateTime::fromString(at, Qt::ISODate).toMSecsSinceEpoch(), f.atMs);
    QVERIFY2(at.endsWith(clock.right(6)), qPrintable(at));
}

void TestForecast::anOlderFileReadInSeoulGivesTheCrossingOnItsOwnClock() {
    // A move file from before the utc_offset column: 12 hours of a move every 30 s from midnight,
    // travel times drifting by 5 %/h. Read on a machine in Seoul, its times are Seoul's, and the
    // crossing is told on the same clock as the file's lines.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("M261216_000000.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("time,elapsed_s,source,command,po1,po2,po3,side,flag,travel_s,outcome,alarm,motion,step\r\n");
    const QDateTime start(QDate(2026, 12, 16), QTime(0, 0), QTimeZone::utc());
    for (int i = 0; i <= 12 * 120; ++i) {
        const double t = i * 30.0;
        const double travel = (1.0 + 0.05 * t / 3600.0) * (1.0 + 0.002 * ((i * 7) % 5 - 2));
        file.write(start.addSecs(qint64(t)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1() +
                   ',' + QByteArray::number(t, 'f', 3) + ",self,origin1,1,1,7,R,0," +
                   QByteArray::number(travel, 'f', 3) + ",done,,,\r\n");
    }
    file.close();

    const QByteArray was = qgetenv("TZ");
    qputenv("TZ", "KST-9");
    tzset();
    QString error;
    const std::unique_ptr<run::RunFile> run = run::readRunFile(path, &error);
    QVERIFY2(run, qPrintable(error));
    run::Criteria criteria;
    criteria.given = true;
    criteria.moves[run->table.row(0).name].medianMaxS = 1.0 * (1.0 + 0.05 * 20.0);
    const run::Judged judged = run::judgeTable(run->table, criteria);
    const Forecast &f = judged.rows.at(0).forecast;
    const QString text = forecast::forecastText(f);
    const QJsonObject row = run::rowJson(judged.rows.at(0));
    qputenv("TZ", was);
    tzset();
    QCOMPARE(f.state, State::Crossing);
    // The crossing near 20:00 on the file's own clock, 8 hours after its last line.
    const QDateTime crossing = start.addSecs(12 * 3600 + std::llround(f.crossingS));
    QVERIFY2(std::abs(f.crossingS - 8 * 3600.0) < 1800.0, qPrintable(text));
    const QDateTime hour = crossing.addSecs(1800);
    QVERIFY2(text.endsWith(hour.toString(QStringLiteral("yyyy-MM-dd HH")) + QStringLiteral("시경 UTC+09:00")),
             qPrintable(text));
    QCOMPARE(row.value(QStringLiteral("forecast")).toObject().value(QStringLiteral("at")).toString(),
             crossing.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+09:00"));
}

void TestForecast::theRecordHoldsTheForecastOrItsReason() {
    Synthetic s;
    s.driftPctPerH = 5.0;
    std::vector<float> at, travel;
    s.make(5, at, travel);
    const qint64 origin = QDateTime(QDate(2026, 12, 17), QTime(6, 0)).toMSecsSinceEpoch();
    const Forecast f = forecastOf(at, travel, medianLimit(s.limitAhead(10.0)), origin);
    QCOMPARE(f.state, State::Crossing);
    QJsonObject row;
    forecast::insertForecastFields(row, f);
    QVERIFY(!row.contains(QStringLiteral("forecast_reason")));
    const QJsonObject o = row.value(QStringLiteral("forecast")).toObject();
    QCOMPARE(o.value(QStringLiteral("key")).toString(), QStringLiteral("median_max_s"));
    QCOMPARE(o.value(QStringLiteral("level")).toDouble(), 0.9);
    const double crossing = o.value(QStringLiteral("crossing_s")).toDouble();
    QVERIFY(o.value(QStringLiteral("low_s")).toDouble() <= crossing);
    QVERIFY(crossing <= o.value(QStringLiteral("high_s")).toDouble());
    QVERIFY(std::abs(crossing - 10.0 * 3600) < 3600);
    // "at" is the last move's clock time and the crossing, to the second, with the offset.
    const QDateTime when = QDateTime::fromString(o.value(QStringLiteral("at")).toString(), Qt::ISODate);
    QVERIFY(when.isValid());
    QVERIFY(o.value(QStringLiteral("at")).toString().size() > 19);
    const qint64 expected = origin + qint64(double(at.back()) * 1000) + qint64(crossing) * 1000;
    QVERIFY(std::abs(when.toMSecsSinceEpoch() - expected) <= 1000);
    QVERIFY(std::abs(o.value(QStringLiteral("slope_pct_per_h")).toDouble() - 5.0) < 0.5);

    QJsonObject none;
    forecast::insertForecastFields(none, forecastOf(at, travel, forecast::TravelLimits()));
    QVERIFY(none.value(QStringLiteral("forecast")).isNull());
    QCOMPARE(none.value(QStringLiteral("forecast_reason")).toString(), QStringLiteral("기준 없음"));
    QJsonObject flat;
    s.driftPctPerH = 0.0;
    s.make(5, at, travel);
    forecast::insertForecastFields(flat, forecastOf(at, travel, medianLimit(2.0)));
    QVERIFY(flat.value(QStringLiteral("forecast")).isNull());
    QCOMPARE(flat.value(QStringLiteral("forecast_reason")).toString(), QStringLiteral("추세 없음"));
}

void TestForecast::theIntervalHoldsTheTrueCrossingAtItsLevel_data() {
    QTest::addColumn<double>("drift");
    QTest::addColumn<double>("hours");
    QTest::addColumn<double>("every");
    QTest::addColumn<double>("noise");
    QTest::addColumn<double>("ahead");
    QTest::addColumn<double>("runMin");
    QTest::addColumn<double>("restMin");
    // Whether the data pin the crossing to 15 %: not three hours of one noisy move a minute.
    QTest::addColumn<bool>("precise");
    QTest::newRow("1 %/h, 12 h of a move every 5 s, crossing 24 h ahead")
        << 1.0 << 12.0 << 5.0 << 0.03 << 24.0 << 0.0 << 0.0 << true;
    QTest::newRow("2 %/h, 4 h, crossing 12 h ahead")
        << 2.0 << 4.0 << 5.0 << 0.03 << 12.0 << 0.0 << 0.0 << true;
    QTest::newRow("5 %/h, 24 h with 10 min runs and 5 min rests, crossing 6 h ahead")
        << 5.0 << 24.0 << 5.0 << 0.03 << 6.0 << 10.0 << 5.0 << true;
    QTest::newRow("10 %/h, 12 h, crossing 2 h ahead")
        << 10.0 << 12.0 << 5.0 << 0.03 << 2.0 << 0.0 << 0.0 << true;
    QTest::newRow("10 %/h, 12 h, crossing 50 h ahead")
        << 10.0 << 12.0 << 5.0 << 0.05 << 50.0 << 0.0 << 0.0 << true;
    QTest::newRow("1 %/h, 72 h of a move every 30 s, crossing 72 h ahead")
        << 1.0 << 72.0 << 30.0 << 0.05 << 72.0 << 0.0 << 0.0 << true;
    QTest::newRow("3 %/h, 3 h of a move every 60 s, noisy, crossing 10 h ahead")
        << 3.0 << 3.0 << 60.0 << 0.05 << 10.0 << 0.0 << 0.0 << false;
}

void TestForecast::theIntervalHoldsTheTrueCrossingAtItsLevel() {
    QFETCH(double, drift);
    QFETCH(double, hours);
    QFETCH(double, every);
    QFETCH(double, noise);
    QFETCH(double, ahead);
    QFETCH(double, runMin);
    QFETCH(double, restMin);
    QFETCH(bool, precise);
    Synthetic s;
    s.driftPctPerH = drift;
    s.hours = hours;
    s.every = every;
    s.noise = noise;
    s.runMin = runMin;
    s.restMin = restMin;
    std::vector<float> at, travel;
    // Enough runs that a level near 90 % is told from 85 % by more than chance.
    constexpr unsigned kSeeds = 400;
    int held = 0, close = 0;
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        s.make(seed, at, travel);
        // The true crossing in moves from the row's last move (which a rest may leave before the
        // end): wear comes with running.
        const double lastT = double(at.back()) - s.offsetS;
        const double truth =
            (s.running(hours * 3600.0) + ahead * 3600.0 * s.duty() - s.running(lastT)) / every;
        const Forecast f = forecastOf(at, travel, medianLimit(s.limitAhead(ahead)));
        if (!precise && f.state == State::NoTrend)
            continue; // counted as a miss
        QCOMPARE(f.state, State::Crossing);
        QVERIFY(f.lowMoves <= f.crossingMoves && f.crossingMoves <= f.highMoves);
        QVERIFY(f.lowS <= f.crossingS && f.crossingS <= f.highS);
        if (f.lowMoves <= truth && truth <= f.highMoves)
            ++held;
        if (std::abs(f.crossingMoves - truth) <= 0.15 * truth)
            ++close;
    }
    qInfo("interval held the truth in %d of %u, estimate within 15 %% in %d", held, kSeeds, close);
    QVERIFY2(held >= 0.85 * kSeeds, qPrintable(QString::number(held)));
    if (precise)
        QVERIFY2(close >= 0.9 * kSeeds, qPrintable(QString::number(close)));
}

void TestForecast::noDriftGivesNoCrossingNearTheData_data() {
    QTest::addColumn<double>("hours");
    QTest::addColumn<double>("every");
    QTest::newRow("12 h of a move every 5 s") << 12.0 << 5.0;
    QTest::newRow("3 h of a move every 60 s") << 3.0 << 60.0;
}

void TestForecast::noDriftGivesNoCrossingNearTheData() {
    QFETCH(double, hours);
    QFETCH(double, every);
    Synthetic s;
    s.driftPctPerH = 0.0;
    s.hours = hours;
    s.every = every;
    std::vector<float> at, travel;
    int quiet = 0;
    for (unsigned seed = 101; seed <= 200; ++seed) {
        s.make(seed, at, travel);
        // A limit 20 % over the level: a real wear of 1 %/h would reach it in 20 h.
        const Forecast f = forecastOf(at, travel, medianLimit(1.2));
        QVERIFY(f.state == State::NoTrend || f.state == State::Crossing);
        if (f.state == State::NoTrend || f.crossingS > 10.0 * hours * 3600.0)
            ++quiet;
    }
    qInfo("no trend or a crossing far past the data in %d of 100", quiet);
    QVERIFY2(quiet >= 90, qPrintable(QString::number(quiet)));
}

void TestForecast::theIntervalHoldsUnderASlowWander_data() {
    QTest::addColumn<double>("hours");
    QTest::addColumn<double>("wanderMin");
    QTest::addColumn<double>("drift");
    QTest::addColumn<double>("ahead");
    QTest::newRow("12 h, 2 %/h, wander over 30 min, crossing 12 h ahead") << 12.0 << 30.0 << 2.0 << 12.0;
    QTest::newRow("12 h, 2 %/h, wander over 2 h, crossing 12 h ahead") << 12.0 << 120.0 << 2.0 << 12.0;
    QTest::newRow("24 h, 1 %/h, wander over 2 h, crossing 24 h ahead") << 24.0 << 120.0 << 1.0 << 24.0;
    QTest::newRow("6 h, 5 %/h, wander over 30 min, crossing 6 h ahead") << 6.0 << 30.0 << 5.0 << 6.0;
}

void TestForecast::theIntervalHoldsUnderASlowWander() {
    // A bench's temperature moves travel times by about 2 % over hours: neighbouring slices are
    // alike, and an interval that took them as independent would be far too narrow. Of the
    // crossings given, at least 80 % must hold the truth, and at least 80 runs of 100 give one.
    QFETCH(double, hours);
    QFETCH(double, wanderMin);
    QFETCH(double, drift);
    QFETCH(double, ahead);
    Synthetic s;
    s.driftPctPerH = drift;
    s.hours = hours;
    s.wander = 0.02;
    s.wanderMin = wanderMin;
    std::vector<float> at, travel;
    int held = 0, crossings = 0;
    for (unsigned seed = 301; seed <= 400; ++seed) {
        s.make(seed, at, travel);
        const double lastT = double(at.back()) - s.offsetS;
        const double truth = (hours + ahead) * 3600.0 - lastT;
        const Forecast f = forecastOf(at, travel, medianLimit(s.limitAhead(ahead)));
        if (f.state != State::Crossing)
            continue;
        ++crossings;
        QVERIFY(f.lowS <= f.crossingS && f.crossingS <= f.highS);
        if (f.lowS <= truth && truth <= f.highS)
            ++held;
    }
    qInfo("a crossing in %d of 100, its interval held the truth in %d", crossings, held);
    QVERIFY2(crossings >= 80, qPrintable(QString::number(crossings)));
    QVERIFY2(held >= 0.8 * crossings, qPrintable(QString::number(held)));
}

void TestForecast::aWanderWithoutDriftRarelyGivesACrossing_data() {
    QTest::addColumn<double>("hours");
    QTest::addColumn<double>("wanderMin");
    QTest::newRow("12 h, wander over 30 min") << 12.0 << 30.0;
    QTest::newRow("12 h, wander over 2 h") << 12.0 << 120.0;
    QTest::newRow("4 h, wander over 2 h") << 4.0 << 120.0;
}

void TestForecast::aWanderWithoutDriftRarelyGivesACrossing() {
    QFETCH(double, hours);
    QFETCH(double, wanderMin);
    Synthetic s;
    s.driftPctPerH = 0.0;
    s.hours = hours;
    s.wander = 0.02;
    s.wanderMin = wanderMin;
    std::vector<float> at, travel;
    int crossings = 0;
    for (unsigned seed = 401; seed <= 500; ++seed) {
        s.make(seed, at, travel);
        if (forecastOf(at, travel, medianLimit(1.2)).state == State::Crossing)
            ++crossings;
    }
    qInfo("a crossing in %d of 100", crossings);
    QVERIFY2(crossings <= 10, qPrintable(QString::number(crossings)));
}

void TestForecast::aPauseBetweenRunsDoesNotStretchTheCrossing() {
    // 3 hours of running, 12 hours of pause, 3 hours more: wear came with the 6 hours of moves, so
    // the crossing is as far ahead as after 6 hours without the pause, in moves and at the pace
    // of the last run.
    Synthetic s;
    s.driftPctPerH = 2.0;
    s.hours = 6.0;
    s.pauseAfterH = 3.0;
    s.pauseH = 12.0;
    const double ahead = 10.0;
    std::vector<float> at, travel;
    int held = 0;
    for (unsigned seed = 501; seed <= 520; ++seed) {
        s.make(seed, at, travel);
        const Forecast f = forecastOf(at, travel, medianLimit(s.limitAhead(ahead)));
        QCOMPARE(f.state, State::Crossing);
        const double truthMoves = ahead * 3600.0 / s.every;
        QVERIFY2(std::abs(f.crossingMoves - truthMoves) <= 0.2 * truthMoves,
                 qPrintable(forecast::forecastText(f)));
        QVERIFY2(std::abs(f.movesPerH - 3600.0 / s.every) < 1.0, qPrintable(QString::number(f.movesPerH)));
        QVERIFY2(std::abs(f.crossingS - ahead * 3600.0) <= 0.2 * ahead * 3600.0,
                 qPrintable(forecast::forecastText(f)));
        if (f.lowS <= ahead * 3600.0 && ahead * 3600.0 <= f.highS)
            ++held;
    }
    QVERIFY2(held >= 16, qPrintable(QString::number(held)));
}

void TestForecast::dataThatAreNotAStraightLineGiveNoConfidentWrongCrossing_data() {
    QTest::addColumn<QString>("shape");
    QTest::newRow("wear accelerating, truth 3.8 h ahead") << QStringLiteral("accelerating");
    QTest::newRow("a single step with no wear after it") << QStringLiteral("step");
    QTest::newRow("a step late in the run") << QStringLiteral("late step");
    QTest::newRow("a daily temperature cycle, no wear") << QStringLiteral("cycle");
}

void TestForecast::dataThatAreNotAStraightLineGiveNoConfidentWrongCrossing() {
    QFETCH(QString, shape);
    Synthetic s;
    s.hours = 12.0;
    s.driftPctPerH = 0.0;
    double limit = 1.2;
    // The true crossing in hours after the last move; infinite where there is none.
    double truth = std::numeric_limits<double>::infinity();
    if (shape == QLatin1String("accelerating")) {
        s.driftPctPerH = 0.2;
        s.accelPctPerH2 = 0.1;
        truth = 3.8;
        limit = s.limitAhead(truth);
    } else if (shape == QLatin1String("step")) {
        s.stepH = 5.0;
        s.stepPct = 8.0;
    } else if (shape == QLatin1String("late step")) {
        s.stepH = 11.0;
        s.stepPct = 8.0;
    } else {
        s.hours = 30.0;
        s.cycle = 0.04;
        s.every = 10.0;
    }
    std::vector<float> at, travel;
    int wrong = 0, held = 0, accelerating = 0;
    QString seen;
    for (unsigned seed = 601; seed <= 650; ++seed) {
        s.make(seed, at, travel);
        const Forecast f = forecastOf(at, travel, medianLimit(limit));
        const QString text = forecast::forecastText(f);
        if (seen.isEmpty())
            seen = text;
        if (f.state != State::Crossing)
            continue;
        if (f.lowS <= truth * 3600.0 && truth * 3600.0 <= f.highS) {
            ++held;
        } else {
            ++wrong;
        }
        if (f.fit == forecast::Fit::Accelerating) {
            ++accelerating;
            QVERIFY2(text.startsWith(QStringLiteral("한계 도달 예상 (가속 중): ")), qPrintable(text));
        }
    }
    qInfo("%s: %d crossings held the truth, %d did not, %d accelerating; e.g. %s", qPrintable(shape), held,
          wrong, accelerating, qPrintable(seen));
    QVERIFY2(wrong <= 5, qPrintable(QString::number(wrong)));
    if (shape == QLatin1String("accelerating"))
        QVERIFY2(held >= 40, qPrintable(QString::number(held)));
}

QTEST_APPLESS_MAIN(TestForecast)
#include "tst_forecast.moc"
