#include "forecast/forecast.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace forecast {

namespace {

const QString kCrossingText = QStringLiteral("한계 도달 예상: 약 %1시간 후 (%2–%3시간, %4시경)");
const QString kNoTrendText = QStringLiteral("추세 없음");
const QString kExceededText = QStringLiteral("이미 초과");
const QString kShortSpanText = QStringLiteral("데이터 부족 (%1시간, %2시간 필요)");
const QString kFewMovesText = QStringLiteral("데이터 부족 (%1회, %2회 필요)");
const QString kFewBinsText = QStringLiteral("데이터 부족 (구간 %1개, %2개 필요)");
const QString kNoLimitReason = QStringLiteral("기준 없음");
const QString kSlopeText = QStringLiteral("%1 추세 %2 %/시간 (%3–%4, %5 % 구간)");
const QString kMethodText = QStringLiteral(
    "예측 방법: 행의 실행 시간을 같은 길이의 구간으로 나누어 구간마다 이동 시간의 중앙값(p99 "
    "기준이 있으면 p99도)을 구하고, 그 점들에 Theil–Sen 추세선(두 점씩 이은 기울기의 중앙값)을 "
    "맞춰 기준에 닿는 때를 구합니다. 알람이나 유별난 이동 몇 번으로는 추세가 흔들리지 않습니다. "
    "괄호 안은 %1 % 구간입니다. 실행 %2시간 이상, 완료 %3회 이상인 행만 예측하며, 기울기의 "
    "%1 % 구간이 0을 넘지 않으면 \"추세 없음\"입니다. 예상 시간은 행의 마지막 이동부터 "
    "세며, 시험이 지금처럼 (쉬는 시간도 그대로) 이어진다고 봅니다.");
const QString kMedianName = QStringLiteral("중앙값");
const QString kP99Name = QStringLiteral("p99");

// The standard normal quantile of p, by bisection on erfc (called once a fit).
double normalQuantile(double p) {
    double lo = -10.0, hi = 10.0;
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2.0;
        if (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2.0;
}

// The quantile of the stated level, worked out once.
const double kLevelQuantile = normalQuantile((1.0 + kLevel) / 2.0);

// The k-th smallest (from 1) of v, reordering it.
double kth(std::vector<double> &v, std::size_t k) {
    auto it = v.begin() + std::ptrdiff_t(k - 1);
    std::nth_element(v.begin(), it, v.end());
    return *it;
}

// The median of v, reordering it.
double medianOf(std::vector<double> &v) {
    const std::size_t n = v.size();
    const double upper = kth(v, n / 2 + 1);
    if (n % 2 != 0)
        return upper;
    return (*std::max_element(v.begin(), v.begin() + std::ptrdiff_t(n / 2)) + upper) / 2.0;
}

// The median of the count values at v, all of which from index `below` on are at or over every
// value before it (below >= count / 2 + 1).
double medianBelow(float *v, std::size_t count, std::size_t below) {
    const std::size_t mid = count / 2;
    std::nth_element(v, v + mid, v + below);
    const double upper = v[mid];
    if (count % 2 != 0)
        return upper;
    return (double(*std::max_element(v, v + mid)) + upper) / 2.0;
}

std::size_t clampRank(double r, std::size_t n) {
    if (!(r >= 1.0))
        return 1;
    return std::min(n, std::size_t(r));
}

// Hours as the texts give them: one decimal under ten hours, whole hours from there.
QString hoursText(double seconds) {
    const double h = seconds / 3600.0;
    return std::round(h * 10.0) < 100.0 ? QString::number(h, 'f', 1) : QString::number(std::llround(h));
}

QString signedNumber(double v) {
    return (v >= 0 ? QStringLiteral("+") : QString()) + QString::number(v, 'f', 2);
}

// One key's outcome: Exceeded, NoTrend or Crossing with its slope and crossing filled in.
Forecast projectKey(Key key, const std::vector<double> &x, const std::vector<double> &y, double limit,
                    double firstAt, double lastAt, std::vector<double> &slopes) {
    Forecast f;
    f.key = key;
    Line line;
    if (!theilSen(x.data(), y.data(), x.size(), kLevel, &line, slopes)) {
        f.state = State::NoTrend;
        return f;
    }
    const auto levelAt = [&line](double t) { return line.pivotY + line.slope * (t - line.pivotX); };
    const double first = levelAt(firstAt);
    f.lastAtS = lastAt;
    f.levelAtLastS = levelAt(lastAt);
    f.limitS = limit;
    if (first > 0.0) {
        const double perHour = 3600.0 * 100.0 / first;
        f.slopePctPerH = line.slope * perHour;
        f.slopeLowPctPerH = line.slopeLow * perHour;
        f.slopeHighPctPerH = line.slopeHigh * perHour;
    }
    if (levelAt(lastAt) >= limit) {
        f.state = State::Exceeded;
        return f;
    }
    if (!(line.slopeLow > 0.0)) {
        f.state = State::NoTrend;
        return f;
    }
    // Where the line meets the limit, and how far the slope's and the pivot's bounds move that
    // point either way; the two are added in quadrature.
    const double rise = limit - line.pivotY;
    const double at = line.pivotX + rise / line.slope;
    const double earlierBySlope = at - (line.pivotX + rise / line.slopeHigh);
    const double laterBySlope = (line.pivotX + rise / line.slopeLow) - at;
    const double earlierByPivot = (line.pivotHigh - line.pivotY) / line.slope;
    const double laterByPivot = (line.pivotY - line.pivotLow) / line.slope;
    f.state = State::Crossing;
    f.crossingS = at - lastAt;
    f.lowS = std::max(0.0, f.crossingS - std::hypot(earlierBySlope, earlierByPivot));
    f.highS = f.crossingS + std::hypot(laterBySlope, laterByPivot);
    return f;
}

} // namespace

QString keyWord(Key k) {
    return k == Key::Median ? QStringLiteral("median_max_s") : QStringLiteral("p99_max_s");
}

bool theilSen(const double *x, const double *y, std::size_t n, double level, Line *out,
              std::vector<double> &slopes) {
    slopes.clear();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (x[j] != x[i])
                slopes.push_back((y[j] - y[i]) / (x[j] - x[i]));
        }
    }
    if (slopes.empty())
        return false;
    const double z = level == kLevel ? kLevelQuantile : normalQuantile((1.0 + level) / 2.0);
    Line l;
    // Sen's interval: with N pairwise slopes and Kendall's S of variance n(n-1)(2n+5)/18, the
    // bounds are the slopes of ranks (N - C)/2 and (N + C)/2 + 1, C = z sqrt(Var S); rounded
    // outwards.
    const std::size_t pairs = slopes.size();
    const double c = z * std::sqrt(double(n) * double(n - 1) * double(2 * n + 5) / 18.0);
    l.slope = medianOf(slopes);
    l.slopeLow = kth(slopes, clampRank(std::floor((double(pairs) - c) / 2.0), pairs));
    l.slopeHigh = kth(slopes, clampRank(std::ceil((double(pairs) + c) / 2.0) + 1.0, pairs));

    // The pivot: the points laid back along the slope to their mean time, their median there,
    // and the median's interval from the ranks n/2 -+ z sqrt(n)/2.
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += x[i];
    l.pivotX = sum / double(n);
    slopes.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        slopes[i] = y[i] - l.slope * (x[i] - l.pivotX);
    l.pivotY = medianOf(slopes);
    const double spread = z * std::sqrt(double(n)) / 2.0;
    l.pivotLow = kth(slopes, clampRank(std::floor(double(n) / 2.0 - spread), n));
    l.pivotHigh = kth(slopes, clampRank(std::ceil(double(n) / 2.0 + spread) + 1.0, n));
    *out = l;
    return true;
}

Forecast forecastRow(const float *at, const float *travel, std::size_t n, const TravelLimits &limits,
                     qint64 originMs, Workspace &ws) {
    Forecast f;
    if (!limits.medianMaxS && !limits.p99MaxS)
        return f;
    f.state = State::TooLittle;
    f.moves = n;
    f.spanS = n > 0 ? double(at[n - 1]) - double(at[0]) : 0.0;
    if (f.spanS < kMinSpanS || n < kMinMoves)
        return f;

    // Equal slices of the row's run time; the moves of one slice lie side by side.
    const std::size_t slices = std::clamp(n / kMovesPerBin, kFewestBins, kMostBins);
    const double first = at[0];
    const double width = f.spanS / double(slices);
    ws.x.clear();
    ws.median.clear();
    ws.p99.clear();
    ws.p99x.clear();
    std::size_t s = 0;
    for (std::size_t slice = 0; slice < slices; ++slice) {
        // The slice's moves end where the next slice begins; the last takes the rest.
        std::size_t e = n;
        if (slice + 1 < slices)
            e = std::size_t(std::lower_bound(at + s, at + n, float(first + width * double(slice + 1))) - at);
        const std::size_t count = e - s;
        if (count >= kMinBinMoves) {
            double sum = 0.0;
            for (std::size_t i = s; i < e; ++i)
                sum += at[i];
            const double mean = sum / double(count);
            ws.values.assign(travel + s, travel + e);
            float *v = ws.values.data();
            std::size_t below = count; // the median lies among the first `below` values
            if (limits.p99MaxS && count >= kMinP99BinMoves) {
                // Nearest rank, as the statistics table gives a p99.
                const std::size_t rank = (99 * count + 99) / 100;
                std::nth_element(v, v + (rank - 1), v + count);
                ws.p99x.push_back(mean);
                ws.p99.push_back(v[rank - 1]);
                below = rank;
            }
            ws.x.push_back(mean);
            ws.median.push_back(medianBelow(v, count, below));
        }
        s = e;
    }
    f.bins = ws.x.size();
    if (f.bins < kMinBins)
        return f;

    const double last = at[n - 1];
    std::vector<Forecast> keys;
    if (limits.medianMaxS)
        keys.push_back(projectKey(Key::Median, ws.x, ws.median, *limits.medianMaxS, first, last, ws.slopes));
    if (limits.p99MaxS && ws.p99x.size() >= kMinBins)
        keys.push_back(projectKey(Key::P99, ws.p99x, ws.p99, *limits.p99MaxS, first, last, ws.slopes));
    if (keys.empty()) {
        f.bins = ws.p99x.size(); // a p99 limit alone, and too few slices of enough moves for one
        return f;
    }

    // The first limit reached decides: one already exceeded, else the earliest crossing, else
    // no trend (shown with the first key's slope).
    const Forecast *chosen = &keys.front();
    for (const Forecast &k : keys) {
        const auto rank = [](const Forecast &g) {
            return g.state == State::Exceeded ? 0 : g.state == State::Crossing ? 1 : 2;
        };
        if (rank(k) < rank(*chosen) || (k.state == State::Crossing && chosen->state == State::Crossing &&
                                        k.crossingS < chosen->crossingS))
            chosen = &k;
    }
    Forecast out = *chosen;
    out.spanS = f.spanS;
    out.moves = f.moves;
    out.bins = f.bins;
    if (out.state == State::Crossing)
        out.atMs = originMs + std::llround((last + out.crossingS) * 1000.0);
    return out;
}

QString forecastText(const Forecast &f) {
    switch (f.state) {
    case State::NoLimit:
        return QString();
    case State::TooLittle:
        if (f.spanS < kMinSpanS)
            return kShortSpanText.arg(QString::number(std::max(0.0, f.spanS) / 3600.0, 'f', 1),
                                      QString::number(kMinSpanS / 3600.0));
        if (f.moves < kMinMoves)
            return kFewMovesText.arg(f.moves).arg(kMinMoves);
        return kFewBinsText.arg(f.bins).arg(kMinBins);
    case State::NoTrend:
        return kNoTrendText;
    case State::Exceeded:
        return kExceededText;
    case State::Crossing: {
        // The clock time to the nearest hour.
        const qint64 hour = 3600 * 1000;
        const qint64 rounded = (f.atMs + hour / 2) / hour * hour;
        const QString when =
            QDateTime::fromMSecsSinceEpoch(rounded).toString(QStringLiteral("yyyy-MM-dd HH"));
        // An interval narrower than the whole hours it is written in gets its tenths, so that it
        // never reads as "24–24시간".
        const auto hours = [&f](double s) {
            const bool tenths = hoursText(f.lowS) == hoursText(f.highS);
            return tenths ? QString::number(s / 3600.0, 'f', 1) : hoursText(s);
        };
        return kCrossingText.arg(hours(f.crossingS), hours(f.lowS), hours(f.highS), when);
    }
    }
    return QString();
}

QString slopeText(const Forecast &f) {
    if (f.state == State::NoLimit || f.state == State::TooLittle)
        return QString();
    return kSlopeText.arg(f.key == Key::Median ? kMedianName : kP99Name, signedNumber(f.slopePctPerH),
                          QString::number(f.slopeLowPctPerH, 'f', 2),
                          QString::number(f.slopeHighPctPerH, 'f', 2), QString::number(kLevel * 100.0));
}

QString methodText() {
    return kMethodText.arg(kLevel * 100.0).arg(kMinSpanS / 3600.0).arg(kMinMoves);
}

void insertForecastFields(QJsonObject &row, const Forecast &f) {
    if (f.state != State::Crossing) {
        row.insert(QStringLiteral("forecast"), QJsonValue(QJsonValue::Null));
        row.insert(QStringLiteral("forecast_reason"),
                   f.state == State::NoLimit ? kNoLimitReason : forecastText(f));
        return;
    }
    // The clock time with its offset, so that a machine reading the record knows the instant.
    QDateTime at = QDateTime::fromMSecsSinceEpoch(f.atMs);
    at.setOffsetFromUtc(at.offsetFromUtc());
    const auto pct = [](double v) { return std::round(v * 100.0) / 100.0; };
    row.insert(QStringLiteral("forecast"),
               QJsonObject{{QStringLiteral("key"), keyWord(f.key)},
                           {QStringLiteral("slope_pct_per_h"), pct(f.slopePctPerH)},
                           {QStringLiteral("slope_low_pct_per_h"), pct(f.slopeLowPctPerH)},
                           {QStringLiteral("slope_high_pct_per_h"), pct(f.slopeHighPctPerH)},
                           {QStringLiteral("level"), kLevel},
                           {QStringLiteral("crossing_s"), double(std::llround(f.crossingS))},
                           {QStringLiteral("low_s"), double(std::llround(f.lowS))},
                           {QStringLiteral("high_s"), double(std::llround(f.highS))},
                           {QStringLiteral("at"), at.toString(Qt::ISODate)}});
}

} // namespace forecast
