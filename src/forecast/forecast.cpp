#include "forecast/forecast.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace forecast {

namespace {

const QString kCrossingText =
    QStringLiteral("한계 도달 예상%1: 약 %2회 후 (%3–%4회), 지금 속도로 약 %5시간 (%6–%7시간), %8시경 %9");
const QString kNoTrendText = QStringLiteral("추세 없음");
const QString kExceededText = QStringLiteral("이미 초과");
const QString kShortSpanText = QStringLiteral("데이터 부족 (%1시간, %2시간 필요)");
const QString kFewMovesText = QStringLiteral("데이터 부족 (%1회, %2회 필요)");
const QString kFewBinsText = QStringLiteral("데이터 부족 (구간 %1개, %2개 필요)");
const QString kWithheldText = QStringLiteral("예측 보류: 단계 변화 뒤 구간 %1개 (%2개 필요)");
const QString kFitAccelerating = QStringLiteral("가속 중");
const QString kFitSlowing = QStringLiteral("둔화 중");
const QString kFitAfterStep = QStringLiteral("단계 변화 뒤부터");
const QString kNoLimitReason = QStringLiteral("기준 없음");
const QString kSlopeText = QStringLiteral("%1 추세 %2 %/시간 (%3–%4, %5 % 구간)");
const QString kMethodText = QStringLiteral(
    "예측 방법: 마모는 시계가 아니라 이동 횟수로 쌓인다고 봅니다. 행의 완료된 이동을 같은 횟수씩 "
    "구간으로 나누어 구간마다 이동 시간의 중앙값(p99 기준이 있으면 p99도)을 구하고, 그 점들에 "
    "Theil–Sen 추세선(두 점씩 이은 기울기의 중앙값)을 맞춰 기준에 닿을 때까지의 이동 횟수를 "
    "구합니다. 쉬는 시간, 통신 끊김, 실행 사이의 멈춤은 예상을 늘리지 않습니다. 알람이나 유별난 "
    "이동 몇 번으로는 추세가 흔들리지 않습니다. 괄호 안은 %1 % 구간이며, 장비 온도처럼 천천히 "
    "오르내리는 잡음으로 이웃 구간끼리 닮은 만큼(추세선에서 벗어난 값의 자기상관) 구간을 "
    "넓힙니다. 직선이 맞는지도 봅니다: 이웃 구간 사이에 평소보다 훨씬 큰 계단이 있으면 그 뒤의 "
    "구간만으로 예상하고(\"단계 변화 뒤부터\", 뒤가 짧으면 \"예측 보류\"), 최근 3분의 1의 "
    "기울기가 전체와 다르면 최근 구간으로 예상합니다(\"가속 중\", \"둔화 중\"; 가속 중이면 가속이 "
    "이어질 때의 시점까지 구간을 넓힙니다). 실행 %2시간 이상, 완료 %3회 이상인 행만 예측하며, "
    "기울기의 %1 % 구간이 0을 넘지 않으면 \"추세 없음\"입니다. 횟수는 행의 마지막 이동부터 세고, "
    "시간과 시각은 최근 3분의 1의 속도(쉬는 시간 포함)로 시험이 이어진다고 보고 바꾼 것입니다. "
    "예상은 추세가 지금처럼 이어진다는 가정이며, 갑자기 생기는 고장은 미리 보여 주지 못합니다.");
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

// The one-sided 95 % quantile of the standard normal: a lag-one autocorrelation above it in
// units of 1/sqrt(n) is not chance.
constexpr double kSignificantCorrelation = 1.645;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Hours as the texts give them: one decimal under ten hours, whole hours from there.
QString hoursText(double seconds) {
    const double h = seconds / 3600.0;
    return std::round(h * 10.0) < 100.0 ? QString::number(h, 'f', 1) : QString::number(std::llround(h));
}

// A count of moves as the texts give it: to two significant digits, its thousands grouped
// ("12,000", "950", "1,200,000").
QString movesText(double moves) {
    double v = std::max(0.0, moves);
    if (v >= 100.0) {
        const double unit = std::pow(10.0, std::floor(std::log10(v)) - 1.0);
        v = std::round(v / unit) * unit;
    }
    QString digits = QString::number(std::llround(v));
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

QString boundText(double v) {
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");
    return QString::number(v, 'f', 2);
}

QString signedNumber(double v) {
    return (v >= 0 ? QStringLiteral("+") : QString()) + QString::number(v, 'f', 2);
}

QString fitReason(Fit f) {
    switch (f) {
    case Fit::Whole:
        return QString();
    case Fit::Accelerating:
        return kFitAccelerating;
    case Fit::Slowing:
        return kFitSlowing;
    case Fit::AfterStep:
        return kFitAfterStep;
    }
    return QString();
}

// A line fitted with its intervals widened for the points' correlation.
struct CorrelatedLine {
    Line line;
    double rho = 0.0, inflation = 1.0;
};

// The lag-one autocorrelation of the n residuals r of a fit with `lines` lines, corrected for
// its small-sample bias (about (2 + 6 rho) / n low for one line) and taken only where it is
// positive at the one-sided 95 % level, as independent points would show it by chance otherwise.
double correlationOf(const double *r, std::size_t n, std::size_t lines) {
    double mean = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        mean += r[i];
    mean /= double(n);
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = r[i] - mean;
        den += d * d;
        if (i + 1 < n)
            num += d * (r[i + 1] - mean);
    }
    const double perPoint = double(lines) / double(n);
    const double raw = (den > 0.0 ? num / den : 0.0) + 2.0 * perPoint;
    if (!(raw > kSignificantCorrelation / std::sqrt(double(n))))
        return 0.0;
    return std::min(kMostCorrelation, raw / std::max(0.5, 1.0 - 6.0 * perPoint));
}

// The line through the n points with its intervals widened by the variance inflation of rho.
bool fitWith(const double *x, const double *y, std::size_t n, double rho, CorrelatedLine *out,
             Workspace &ws) {
    out->rho = rho;
    out->inflation = varianceInflation(rho, n);
    return theilSen(x, y, n, kLevel, &out->line, ws.slopes, out->inflation);
}

// The Theil–Sen line through the n points, its intervals widened by the variance inflation of
// its residuals' lag-one autocorrelation. False with fewer than two distinct x.
bool fitCorrelated(const double *x, const double *y, std::size_t n, CorrelatedLine *out, Workspace &ws) {
    Line plain;
    if (!theilSen(x, y, n, kLevel, &plain, ws.slopes))
        return false;
    ws.residuals.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        ws.residuals[i] = y[i] - plain.at(x[i]);
    const double rho = correlationOf(ws.residuals.data(), n, 1);
    if (rho <= 0.0) {
        *out = CorrelatedLine{plain, 0.0, 1.0};
        return true;
    }
    return fitWith(x, y, n, rho, out, ws);
}

// The recent part's line (its last `recent` points), its intervals widened by the correlation of
// every point's residual from a line through its own part, the points cut into parts as long as
// the recent one: a slow wander shows in every part alike, while wear that bends leaves each part
// close to its own line.
bool fitRecent(const double *x, const double *y, std::size_t m, std::size_t recent, CorrelatedLine *out,
               Workspace &ws) {
    ws.residuals.resize(m);
    std::size_t parts = 0;
    for (std::size_t end = m; end > 0; ++parts) {
        // The first part takes what is left, down to half a part.
        const std::size_t begin = end >= recent + recent / 2 ? end - recent : 0;
        Line l;
        if (!theilSen(x + begin, y + begin, end - begin, kLevel, &l, ws.slopes))
            return false;
        for (std::size_t i = begin; i < end; ++i)
            ws.residuals[i] = y[i] - l.at(x[i]);
        end = begin;
    }
    return fitWith(x + (m - recent), y + (m - recent), recent, correlationOf(ws.residuals.data(), m, parts),
                   out, ws);
}

// The first point after a step in the n points, or 0 without one: the medians of kStepWindow
// points either side, the trend taken out, differ by more than kStepSpread robust spreads of the
// neighbouring points' differences.
std::size_t stepAt(const double *x, const double *y, std::size_t n, double slope, Workspace &ws) {
    const std::size_t w = kStepWindow;
    if (n < 2 * w + 1)
        return 0;
    std::vector<double> &d = ws.residuals;
    d.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = y[i] - slope * x[i];
    std::vector<double> &diffs = ws.slopes;
    diffs.resize(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i)
        diffs[i] = d[i + 1] - d[i];
    const double centre = medianOf(diffs);
    for (double &v : diffs)
        v = std::abs(v - centre);
    // Travel times are kept to the millisecond: a spread under half of one is none.
    const double spread = std::max(1.4826 * medianOf(diffs), 0.0005);
    std::size_t best = 0;
    double bestJump = 0.0;
    double before[kStepWindow], after[kStepWindow];
    const auto median3 = [](double *v) {
        std::sort(v, v + kStepWindow);
        return v[kStepWindow / 2];
    };
    for (std::size_t k = w; k + w <= n; ++k) {
        std::copy(d.begin() + std::ptrdiff_t(k - w), d.begin() + std::ptrdiff_t(k), before);
        std::copy(d.begin() + std::ptrdiff_t(k), d.begin() + std::ptrdiff_t(k + w), after);
        const double jump = std::abs(median3(after) - median3(before));
        if (jump > bestJump) {
            bestJump = jump;
            best = k;
        }
    }
    return bestJump > kStepSpread * spread ? best : 0;
}

// One key's outcome from its points (x the slices' mean move index, y their value): the line it
// follows and why, Exceeded, NoTrend, Withheld or Crossing, its slope in percent per 1000 moves
// and its crossing in moves from the row's last (index n - 1).
Forecast projectKey(Key key, const std::vector<double> &x, const std::vector<double> &y, double limit,
                    std::size_t n, Workspace &ws) {
    Forecast f;
    f.key = key;
    f.limitS = limit;
    const std::size_t m = x.size();
    CorrelatedLine whole;
    if (!fitCorrelated(x.data(), y.data(), m, &whole, ws)) {
        f.state = State::NoTrend;
        return f;
    }
    // Which points to follow: after a step, or the recent third when its pace differs.
    CorrelatedLine chosen = whole;
    std::size_t from = 0;
    const std::size_t step = stepAt(x.data(), y.data(), m, whole.line.slope, ws);
    if (step > 0) {
        f.fit = Fit::AfterStep;
        from = step;
        if (m - step < kMinBins) {
            f.state = State::Withheld;
            f.bins = m - step;
            f.fromMove = std::size_t(std::ceil(x[step]));
            return f;
        }
        fitCorrelated(x.data() + step, y.data() + step, m - step, &chosen, ws);
    } else if (whole.line.slopeLow > 0.0) {
        const std::size_t recent = std::max(kMinBins, std::size_t(std::lround(double(m) * kRecentShare)));
        CorrelatedLine r;
        Line check;
        if (recent < m && fitRecent(x.data(), y.data(), m, recent, &r, ws) &&
            theilSen(x.data() + (m - recent), y.data() + (m - recent), recent, kPaceLevel, &check, ws.slopes,
                     r.inflation)) {
            if (check.slopeLow > whole.line.slope || check.slopeHigh < whole.line.slope) {
                f.fit = check.slopeLow > whole.line.slope ? Fit::Accelerating : Fit::Slowing;
                chosen = r;
                from = m - recent;
            }
        }
    }
    const Line &line = chosen.line;
    f.correlation = chosen.rho;
    f.effectiveBins = double(m - from) / chosen.inflation;
    f.fromMove = from == 0 ? 0 : std::size_t(std::ceil(x[from] - 0.5 * (x[1] - x[0])));
    const double lastX = double(n - 1);
    const double first = line.at(from == 0 ? 0.0 : double(f.fromMove));
    f.levelAtLastS = line.at(lastX);
    if (first > 0.0) {
        const double perKMoves = 1000.0 * 100.0 / first;
        f.slopePctPerKMoves = line.slope * perKMoves;
        f.slopeLowPctPerKMoves = line.slopeLow * perKMoves;
        f.slopeHighPctPerKMoves = line.slopeHigh * perKMoves;
    }
    // What the data already show: the line, or the last slices themselves, at the limit.
    double last[kStepWindow], lastAlong[kStepWindow];
    const std::size_t tail = std::min(kStepWindow, m - from);
    for (std::size_t i = 0; i < tail; ++i) {
        const std::size_t k = m - tail + i;
        last[i] = y[k];
        // The same laid forward along the line to the last move.
        lastAlong[i] = y[k] + std::max(0.0, line.slope) * (lastX - x[k]);
    }
    std::sort(last, last + tail);
    std::sort(lastAlong, lastAlong + tail);
    if (f.levelAtLastS >= limit || last[tail / 2] >= limit) {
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
    f.crossingMoves = at - lastX;
    f.lowMoves = std::max(0.0, f.crossingMoves - std::hypot(earlierBySlope, earlierByPivot));
    f.highMoves = f.crossingMoves + std::hypot(laterBySlope, laterByPivot);
    if (f.fit == Fit::Accelerating) {
        // Wear that has sped up may go on speeding up: the slope growing as it grew from the
        // whole line's lower bound to the recent one's upper bound, from the recent line's upper
        // bounds at the last move.
        const double growth =
            (line.slopeHigh - std::max(0.0, whole.line.slopeLow)) / (line.pivotX - whole.line.pivotX);
        const double slopeNow = line.slopeHigh + growth * (lastX - line.pivotX);
        // A curve that bends upwards lies over its line at the end: start from the higher of the
        // line's upper bound and the last slices themselves.
        const double gap =
            limit - std::max(line.pivotHigh + line.slope * (lastX - line.pivotX), lastAlong[tail / 2]);
        if (growth > 0.0 && gap > 0.0 && slopeNow > 0.0) {
            const double soonest =
                2.0 * gap / (slopeNow + std::sqrt(slopeNow * slopeNow + 2.0 * growth * gap));
            f.lowMoves = std::min(f.lowMoves, soonest);
        } else if (gap <= 0.0) {
            f.lowMoves = 0.0;
        }
    }
    return f;
}

} // namespace

QString keyWord(Key k) {
    return k == Key::Median ? QStringLiteral("median_max_s") : QStringLiteral("p99_max_s");
}

QString fitWord(Fit f) {
    switch (f) {
    case Fit::Whole:
        return QStringLiteral("whole");
    case Fit::Accelerating:
        return QStringLiteral("accelerating");
    case Fit::Slowing:
        return QStringLiteral("slowing");
    case Fit::AfterStep:
        return QStringLiteral("after_step");
    }
    return QString();
}

double varianceInflation(double rho, std::size_t n) {
    if (!(rho > 0.0))
        return 1.0;
    double sum = 0.0, power = 1.0;
    for (std::size_t k = 1; k < n; ++k) {
        power *= rho;
        sum += (1.0 - double(k) / double(n)) * power;
    }
    return 1.0 + 2.0 * sum;
}

bool theilSen(const double *x, const double *y, std::size_t n, double level, Line *out,
              std::vector<double> &slopes, double inflation) {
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
    // Sen's interval: with N pairwise slopes and Kendall's S of variance n(n-1)(2n+5)/18 (times
    // the inflation), the bounds are the slopes of ranks (N - C)/2 and (N + C)/2 + 1,
    // C = z sqrt(Var S); rounded outwards, and unbounded past the first or the last slope.
    const std::size_t pairs = slopes.size();
    const double c = z * std::sqrt(inflation * double(n) * double(n - 1) * double(2 * n + 5) / 18.0);
    l.slope = medianOf(slopes);
    const double lowRank = std::floor((double(pairs) - c) / 2.0);
    const double highRank = std::ceil((double(pairs) + c) / 2.0) + 1.0;
    l.slopeLow = lowRank >= 1.0 ? kth(slopes, std::size_t(lowRank)) : -kInfinity;
    l.slopeHigh = highRank <= double(pairs) ? kth(slopes, std::size_t(highRank)) : kInfinity;

    // The pivot: the points laid back along the slope to their mean time, their median there,
    // and the median's interval from the ranks n/2 -+ z sqrt(n inflation)/2, held to the points.
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += x[i];
    l.pivotX = sum / double(n);
    slopes.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        slopes[i] = y[i] - l.slope * (x[i] - l.pivotX);
    l.pivotY = medianOf(slopes);
    const double spread = z * std::sqrt(double(n) * inflation) / 2.0;
    const auto rank = [n](double r) { return r >= 1.0 ? std::min(n, std::size_t(r)) : std::size_t(1); };
    l.pivotLow = kth(slopes, rank(std::floor(double(n) / 2.0 - spread)));
    l.pivotHigh = kth(slopes, rank(std::ceil(double(n) / 2.0 + spread) + 1.0));
    *out = l;
    return true;
}

Forecast forecastRow(const float *at, const float *travel, std::size_t n, const TravelLimits &limits,
                     qint64 originMs, Workspace &ws, const rundata::ClockZone &zone) {
    Forecast f;
    f.zone = zone;
    if (!limits.medianMaxS && !limits.p99MaxS)
        return f;
    f.state = State::TooLittle;
    f.moves = n;
    f.spanS = n > 0 ? double(at[n - 1]) - double(at[0]) : 0.0;
    if (f.spanS < kMinSpanS || n < kMinMoves)
        return f;

    // Slices of equal numbers of moves, each a point at its moves' mean index.
    const std::size_t slices = std::clamp(n / kMovesPerBin, kFewestBins, kMostBins);
    ws.x.clear();
    ws.median.clear();
    ws.p99.clear();
    ws.p99x.clear();
    std::size_t recentFrom = 0;
    const std::size_t recentSlices =
        std::max(kMinBins, std::size_t(std::lround(double(slices) * kRecentShare)));
    for (std::size_t slice = 0; slice < slices; ++slice) {
        const std::size_t s = n * slice / slices, e = n * (slice + 1) / slices;
        const std::size_t count = e - s;
        if (slice == slices - recentSlices)
            recentFrom = s;
        const double mean = double(s + e - 1) / 2.0;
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
    f.bins = ws.x.size();

    // The recent pace: the moves of the recent third over their run time, rests included.
    const double last = at[n - 1];
    const double recentSpan = last - double(at[recentFrom]);
    const double perS = recentSpan > 0.0 ? double(n - 1 - recentFrom) / recentSpan : double(n - 1) / f.spanS;

    std::vector<Forecast> keys;
    if (limits.medianMaxS)
        keys.push_back(projectKey(Key::Median, ws.x, ws.median, *limits.medianMaxS, n, ws));
    if (limits.p99MaxS && ws.p99x.size() >= kMinBins)
        keys.push_back(projectKey(Key::P99, ws.p99x, ws.p99, *limits.p99MaxS, n, ws));
    if (keys.empty()) {
        f.bins = ws.p99x.size(); // a p99 limit alone, and too few slices of enough moves for one
        return f;
    }

    // The first limit reached decides: one already exceeded, else the earliest crossing, else a
    // forecast withheld, else no trend (shown with the first key's slope).
    const auto rank = [](const Forecast &g) {
        return g.state == State::Exceeded   ? 0
               : g.state == State::Crossing ? 1
               : g.state == State::Withheld ? 2
                                            : 3;
    };
    const Forecast *chosen = &keys.front();
    for (const Forecast &k : keys) {
        if (rank(k) < rank(*chosen) || (k.state == State::Crossing && chosen->state == State::Crossing &&
                                        k.crossingMoves < chosen->crossingMoves))
            chosen = &k;
    }
    Forecast out = *chosen;
    out.zone = zone;
    out.spanS = f.spanS;
    out.moves = f.moves;
    if (out.state != State::Withheld)
        out.bins = f.bins;
    out.lastAtS = last;
    out.movesPerH = perS * 3600.0;
    const double perH = out.movesPerH / 1000.0;
    out.slopePctPerH = out.slopePctPerKMoves * perH;
    out.slopeLowPctPerH = out.slopeLowPctPerKMoves * perH;
    out.slopeHighPctPerH = out.slopeHighPctPerKMoves * perH;
    if (out.state == State::Crossing) {
        out.crossingS = out.crossingMoves / perS;
        out.lowS = out.lowMoves / perS;
        out.highS = out.highMoves / perS;
        out.atMs = originMs + std::llround((last + out.crossingS) * 1000.0);
    }
    return out;
}

QString forecastText(const Forecast &f) {
    switch (f.state) {
    case State::NoLimit:
        return QString();
    case State::TooLittle:
        if (f.spanS < kMinSpanS) {
            // Tenths rounded down, so that a span just short of the need never reads as it.
            const double tenths = std::floor(std::max(0.0, f.spanS) / 360.0 + 1e-9) / 10.0;
            return kShortSpanText.arg(QString::number(tenths, 'f', 1), QString::number(kMinSpanS / 3600.0));
        }
        if (f.moves < kMinMoves)
            return kFewMovesText.arg(f.moves).arg(kMinMoves);
        return kFewBinsText.arg(f.bins).arg(kMinBins);
    case State::Withheld:
        return kWithheldText.arg(f.bins).arg(kMinBins);
    case State::NoTrend:
        return f.fit == Fit::Whole
                   ? kNoTrendText
                   : kNoTrendText + QStringLiteral(" (") + fitReason(f.fit) + QLatin1Char(')');
    case State::Exceeded:
        return kExceededText;
    case State::Crossing: {
        // The clock time to the nearest hour, in the run's zone, with its offset.
        const qint64 hour = 3600 * 1000;
        const QDateTime when = rundata::clockTime(f.atMs, f.zone);
        const qint64 local = f.atMs + qint64(when.offsetFromUtc()) * 1000;
        const qint64 rounded = (local + hour / 2) / hour * hour - qint64(when.offsetFromUtc()) * 1000;
        const QDateTime shown = rundata::clockTime(rounded, f.zone);
        // An interval narrower than the whole hours it is written in gets its tenths, so that it
        // never reads as "24–24시간".
        const auto hours = [&f](double s) {
            const bool tenths = hoursText(f.lowS) == hoursText(f.highS);
            return tenths ? QString::number(s / 3600.0, 'f', 1) : hoursText(s);
        };
        const QString reason =
            f.fit == Fit::Whole ? QString() : QStringLiteral(" (") + fitReason(f.fit) + QLatin1Char(')');
        return kCrossingText.arg(reason, movesText(f.crossingMoves), movesText(f.lowMoves),
                                 movesText(f.highMoves), hours(f.crossingS), hours(f.lowS), hours(f.highS),
                                 shown.toString(QStringLiteral("yyyy-MM-dd HH")), rundata::zoneLabel(shown));
    }
    }
    return QString();
}

QString slopeText(const Forecast &f) {
    if (f.state == State::NoLimit || f.state == State::TooLittle || f.state == State::Withheld)
        return QString();
    return kSlopeText.arg(f.key == Key::Median ? kMedianName : kP99Name, signedNumber(f.slopePctPerH),
                          boundText(f.slopeLowPctPerH), boundText(f.slopeHighPctPerH),
                          QString::number(kLevel * 100.0));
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
    const QDateTime at = rundata::clockTime(f.atMs, f.zone);
    const auto pct = [](double v) { return std::round(v * 100.0) / 100.0; };
    const auto whole = [](double v) { return double(std::llround(v)); };
    row.insert(QStringLiteral("forecast"),
               QJsonObject{{QStringLiteral("key"), keyWord(f.key)},
                           {QStringLiteral("slope_pct_per_h"), pct(f.slopePctPerH)},
                           {QStringLiteral("slope_low_pct_per_h"), pct(f.slopeLowPctPerH)},
                           {QStringLiteral("slope_high_pct_per_h"), pct(f.slopeHighPctPerH)},
                           {QStringLiteral("slope_pct_per_1000_moves"), pct(f.slopePctPerKMoves)},
                           {QStringLiteral("slope_low_pct_per_1000_moves"), pct(f.slopeLowPctPerKMoves)},
                           {QStringLiteral("slope_high_pct_per_1000_moves"), pct(f.slopeHighPctPerKMoves)},
                           {QStringLiteral("level"), kLevel},
                           {QStringLiteral("crossing_s"), whole(f.crossingS)},
                           {QStringLiteral("low_s"), whole(f.lowS)},
                           {QStringLiteral("high_s"), whole(f.highS)},
                           {QStringLiteral("crossing_moves"), whole(f.crossingMoves)},
                           {QStringLiteral("low_moves"), whole(f.lowMoves)},
                           {QStringLiteral("high_moves"), whole(f.highMoves)},
                           {QStringLiteral("moves_per_h"), pct(f.movesPerH)},
                           {QStringLiteral("fit"), fitWord(f.fit)},
                           {QStringLiteral("fit_from_move"), double(f.fromMove)},
                           {QStringLiteral("correlation"), pct(f.correlation)},
                           {QStringLiteral("effective_slices"), std::round(f.effectiveBins * 10.0) / 10.0},
                           {QStringLiteral("at"), at.toString(Qt::ISODate)}});
}

} // namespace forecast
