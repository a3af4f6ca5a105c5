// The forecast of wear: the Theil–Sen line and its intervals on known points, the states and
// texts of a row, its record fields, and whether it is right on synthetic runs of known linear
// drift with noise and outliers, over a fixed table of seeds: the 90 % interval must hold the
// true crossing in at least 85 of 100 runs, the point estimate lie within 15 % of it in at least
// 90, and a run with no drift must not be given a crossing near the data in more than 10.
#include "forecast/forecast.h"
#include "rundata/movestats.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <random>

using forecast::Forecast;
using forecast::State;

namespace {

// A synthetic row: a move every `every` seconds for `hours`, travel time base (1 + drift t) with
// multiplicative Gaussian noise of `noise`, a share `outliers` of moves three times as slow (an
// alarm's or an odd move's), and optionally a rest of `restMin` minutes after every `runMin`
// minutes of running, as the self test does. Times are kept to the millisecond, like the table's.
struct Synthetic {
    double base = 1.0;
    double driftPctPerH = 1.0;
    double hours = 12.0;
    double every = 5.0;
    double noise = 0.03;
    double outliers = 0.02;
    double runMin = 0.0, restMin = 0.0;
    // Run time at which the row starts, seconds: a row need not start with the program.
    double offsetS = 600.0;

    void make(unsigned seed, std::vector<float> &at, std::vector<float> &travel) const {
        std::mt19937_64 rng(seed);
        std::normal_distribution<double> gauss(0.0, 1.0);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        at.clear();
        travel.clear();
        for (double t = 0.0; t <= hours * 3600.0; t += every) {
            if (runMin > 0.0 && std::fmod(t, (runMin + restMin) * 60.0) >= runMin * 60.0)
                continue;
            double v = level(t) * (1.0 + noise * gauss(rng));
            if (unit(rng) < outliers)
                v *= 3.0;
            at.push_back(rundata::fromMilliseconds(rundata::toMilliseconds(offsetS + t)));
            travel.push_back(rundata::fromMilliseconds(rundata::toMilliseconds(v)));
        }
    }

    // The trend without noise, t seconds after the row's start.
    double level(double t) const { return base * (1.0 + driftPctPerH / 100.0 * t / 3600.0); }

    // The true median at t: the outliers lift it to the noise's quantile 0.5 / (1 - outliers).
    double trueMedian(double t) const {
        const double q = inverseNormal(0.5 / (1.0 - outliers));
        return level(t) * (1.0 + noise * q);
    }

    // The limit whose true crossing lies `ahead` hours after the last move.
    double limitAhead(double ahead) const { return trueMedian((hours + ahead) * 3600.0); }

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
    void theCrossingTextNamesHoursIntervalAndClockTime();
    void theRecordHoldsTheForecastOrItsReason();
    void theIntervalHoldsTheTrueCrossingAtItsLevel_data();
    void theIntervalHoldsTheTrueCrossingAtItsLevel();
    void noDriftGivesNoCrossingNearTheData_data();
    void noDriftGivesNoCrossingNearTheData();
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

void TestForecast::theCrossingTextNamesHoursIntervalAndClockTime() {
    Forecast f;
    f.state = State::Crossing;
    f.crossingS = 37.2 * 3600;
    f.lowS = 25.4 * 3600;
    f.highS = 59.6 * 3600;
    f.atMs = QDateTime(QDate(2026, 12, 19), QTime(13, 40)).toMSecsSinceEpoch();
    QCOMPARE(forecast::forecastText(f),
             QStringLiteral("한계 도달 예상: 약 37시간 후 (25–60시간, 2026-12-19 14시경)"));
    f.crossingS = 4.46 * 3600;
    f.lowS = 0.0;
    f.highS = 9.96 * 3600;
    f.atMs = QDateTime(QDate(2026, 12, 19), QTime(13, 20)).toMSecsSinceEpoch();
    QCOMPARE(forecast::forecastText(f),
             QStringLiteral("한계 도달 예상: 약 4.5시간 후 (0.0–10시간, 2026-12-19 13시경)"));
    // A narrow interval far ahead keeps its tenths rather than reading "24–24시간".
    f.crossingS = 24.02 * 3600;
    f.lowS = 23.71 * 3600;
    f.highS = 24.36 * 3600;
    QCOMPARE(forecast::forecastText(f),
             QStringLiteral("한계 도달 예상: 약 24.0시간 후 (23.7–24.4시간, 2026-12-19 13시경)"));
    f.key = forecast::Key::Median;
    f.slopePctPerH = 1.234;
    f.slopeLowPctPerH = 0.951;
    f.slopeHighPctPerH = 1.449;
    QCOMPARE(forecast::slopeText(f), QStringLiteral("중앙값 추세 +1.23 %/시간 (0.95–1.45, 90 % 구간)"));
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
    int held = 0, close = 0;
    for (unsigned seed = 1; seed <= 100; ++seed) {
        s.make(seed, at, travel);
        // The true crossing, from the row's last move (which a rest may leave before the end).
        const double lastT = double(at.back()) - s.offsetS;
        const double truth = (hours + ahead) * 3600.0 - lastT;
        const Forecast f = forecastOf(at, travel, medianLimit(s.limitAhead(ahead)));
        QCOMPARE(f.state, State::Crossing);
        QVERIFY(f.lowS <= f.crossingS && f.crossingS <= f.highS);
        if (f.lowS <= truth && truth <= f.highS)
            ++held;
        if (std::abs(f.crossingS - truth) <= 0.15 * truth)
            ++close;
    }
    qInfo("interval held the truth in %d of 100, estimate within 15 %% in %d", held, close);
    QVERIFY2(held >= 85, qPrintable(QString::number(held)));
    if (precise)
        QVERIFY2(close >= 90, qPrintable(QString::number(close)));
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

QTEST_APPLESS_MAIN(TestForecast)
#include "tst_forecast.moc"
