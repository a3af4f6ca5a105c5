// A forecast of wear: when a row's travel time reaches its limit if it keeps drifting as it has.
//
// Method. Wear counts per move, not per hour of the clock: the row's completed moves are cut into
// slices of equal numbers of moves, and each slice gives one point at its moves' mean index: the
// median of their travel times (for the median limit) or their p99 (for the p99 limit). Rests,
// outages and pauses between runs therefore stretch nothing. Through these points goes the
// Theil–Sen line: its slope is the median of the slopes between every pair of points, so that an
// alarm, an odd move or a whole odd slice does not swing it. The slope's interval is Sen's, from
// Kendall's S in its normal approximation; the line passes through the points' mean index at the
// median of the points laid back along the slope (the pivot), whose interval comes from the ranks
// of a median.
//
// Neighbouring slices are not independent on a bench: its temperature moves travel times slowly,
// over hours. The points' residuals from the line give their lag-one autocorrelation (corrected for
// its small-sample bias); as an AR(1) series it makes the variance of Kendall's S and of the
// median larger by 1 + 2 Σ (1 - k/n) ρ^k (the effective sample size of Hamed, Rao, Yue and Wang),
// and both intervals are widened by it. An interval that the data cannot bound is unbounded.
//
// The line is checked before it is trusted. A step between neighbouring slices far beyond their
// usual differences is a change point: the forecast starts after it ("단계 변화 뒤부터"), or is
// withheld when too little follows it. Otherwise the recent third of the points is fitted alone;
// when its slope's interval at kPaceLevel excludes the whole line's slope the wear has changed pace ("가속
// 중", "둔화 중") and the recent line forecasts. Accelerating wear is assumed to go on accelerating as it has
// for the interval's near end. A rising trend is only called one when the slope's lower bound is above zero;
// a trend line, or the last slices themselves, at or above the limit is "이미 초과".
//
// The crossing is a number of moves ahead of the row's last; it becomes run time at the row's
// recent pace (its moves a second over the recent third), and a clock time in the run's own zone.
// Pure logic: values in, values and texts out.
#pragma once

#include "rundata/csvline.h"

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <vector>

namespace forecast {

// The two-sided level of every interval the forecast gives.
constexpr double kLevel = 0.90;
// What a row needs before it is forecast: this much run time between its first and last move,
// this many completed moves, and this many slices (also of a segment the forecast starts from).
constexpr double kMinSpanS = 2.0 * 3600.0;
constexpr std::size_t kMinMoves = 100;
constexpr std::size_t kMinBins = 6;
// Slices: about this many moves each, between the two counts. A p99 point needs kMinP99BinMoves
// moves in its slice.
constexpr std::size_t kMovesPerBin = 25;
constexpr std::size_t kFewestBins = 12;
constexpr std::size_t kMostBins = 48;
constexpr std::size_t kMinP99BinMoves = 50;
// The recent part whose slope is held against the whole line's: this share of the points, and
// at least kMinBins of them.
constexpr double kRecentShare = 1.0 / 3.0;
// The level at which the recent slope is told apart from the whole line's: stricter than kLevel,
// since a change of pace that is only chance would trade the whole line for a third of it.
constexpr double kPaceLevel = 0.99;
// A step: the medians of kStepWindow points either side of it differ by more than kStepSpread
// times the usual difference between neighbouring points (1.4826 times their median absolute
// deviation), after the trend is taken out.
constexpr std::size_t kStepWindow = 3;
constexpr double kStepSpread = 6.0;
// The largest lag-one autocorrelation of the residuals taken: beyond it the points are one slow
// wander and no interval of the forecast would be bounded.
constexpr double kMostCorrelation = 0.95;
// A live view refreshes the forecast no more often than this.
constexpr qint64 kRefreshMs = 60 * 1000;

// The limits a forecast projects to: the row's travel-time limits, in seconds.
struct TravelLimits {
    std::optional<double> medianMaxS;
    std::optional<double> p99MaxS;
};

enum class State : quint8 {
    NoLimit,   // the row has no travel-time limit
    TooLittle, // not enough run time, moves or slices yet
    NoTrend,   // no rising trend at the stated level
    Exceeded,  // the trend line, or the last slices, at or above a limit at the row's last move
    Crossing,  // the trend line reaches a limit ahead
    Withheld,  // a step near the end leaves too little after it to forecast from
};

// Which figure a projection follows.
enum class Key : quint8 { Median, P99 };
// "median_max_s", "p99_max_s": the limit's key in the criteria and the record.
QString keyWord(Key k);

// Which points the line was fitted to, and why.
enum class Fit : quint8 {
    Whole,        // every slice: the wear is one straight line as far as the data tell
    Accelerating, // the recent third, steeper than the whole ("가속 중")
    Slowing,      // the recent third, flatter than the whole ("둔화 중")
    AfterStep,    // the slices after a step ("단계 변화 뒤부터")
};
// "whole", "accelerating", "slowing", "after_step": the fit's word in the record.
QString fitWord(Fit f);

struct Forecast {
    State state = State::NoLimit;
    Key key = Key::Median; // for Exceeded and Crossing: the limit reached first
    Fit fit = Fit::Whole;
    // Why there is not enough data: the run time and the moves seen, the slices with moves (for
    // Withheld: the slices after the step).
    double spanS = 0.0;
    std::size_t moves = 0;
    std::size_t bins = 0;
    // The first of the row's completed moves the line was fitted from (0 for the whole row).
    std::size_t fromMove = 0;
    // The slope of the key's trend and its interval, in percent of the trend's value at the
    // row's first move per hour at the row's recent pace, and per 1000 moves (also for NoTrend
    // and Exceeded when a line was fitted). An unbounded side is infinite.
    double slopePctPerH = 0.0, slopeLowPctPerH = 0.0, slopeHighPctPerH = 0.0;
    double slopePctPerKMoves = 0.0, slopeLowPctPerKMoves = 0.0, slopeHighPctPerKMoves = 0.0;
    // The residuals' lag-one autocorrelation taken, and the effective number of independent
    // slices it leaves of those fitted.
    double correlation = 0.0, effectiveBins = 0.0;
    // The crossing and its interval in completed moves after the row's last, and the same in
    // seconds of run time at the recent pace (movesPerH moves an hour).
    double crossingMoves = 0.0, lowMoves = 0.0, highMoves = 0.0;
    double crossingS = 0.0, lowS = 0.0, highS = 0.0;
    double movesPerH = 0.0;
    // Where the projection starts, for a plot: the row's last move in run time (s) and the trend
    // line's travel time there (s), when a line was fitted; the limit it projects to (s).
    double lastAtS = 0.0, levelAtLastS = 0.0, limitS = 0.0;
    // The crossing on the wall clock, ms since the epoch (as the table's times count them), and
    // the zone its clock time is read in.
    qint64 atMs = 0;
    rundata::ClockZone zone;
};

// Working space reused between rows and refreshes, so that a refresh allocates almost nothing.
struct Workspace {
    std::vector<float> values;
    std::vector<double> x, median, p99x, p99, slopes, residuals;
    std::vector<double> sliceStart, sliceEnd; // each slice's first and last move's run time
};

// The forecast of one row's completed moves: at[i] the move's run time in seconds (not
// decreasing), travel[i] its travel time. originMs is the wall clock at run time 0, zone the zone
// its clock times are read in.
Forecast forecastRow(const float *at, const float *travel, std::size_t n, const TravelLimits &limits,
                     qint64 originMs, Workspace &ws, const rundata::ClockZone &zone = {});

// The Theil–Sen line through (x[i], y[i]) with its slope's and pivot's intervals at `level`, the
// variances of Kendall's S and of the median multiplied by `inflation` (1 for independent
// points): exposed for the tests. slopes is working space. False with fewer than two distinct x.
struct Line {
    double slope = 0.0, slopeLow = 0.0, slopeHigh = 0.0;
    double pivotX = 0.0, pivotY = 0.0, pivotLow = 0.0, pivotHigh = 0.0;
    double at(double x) const { return pivotY + slope * (x - pivotX); }
};
bool theilSen(const double *x, const double *y, std::size_t n, double level, Line *out,
              std::vector<double> &slopes, double inflation = 1.0);

// The variance inflation of n points whose neighbours correlate by rho as an AR(1) series:
// 1 + 2 Σ_{k<n} (1 - k/n) rho^k (1 for rho <= 0).
double varianceInflation(double rho, std::size_t n);

// As the window and the report show it: "한계 도달 예상: 약 12,000회 후 (9,000–15,000회), 지금
// 속도로 약 11시간 (8.2–14시간), 2026-12-19 14시경 UTC+09:00", with the fit's reason after the
// heading ("한계 도달 예상 (가속 중): …"); "추세 없음", "이미 초과", "데이터 부족 (1.9시간, 2시간
// 필요)", "예측 보류: 단계 변화 뒤 구간 4개 (6개 필요)"; empty without a travel-time limit.
QString forecastText(const Forecast &f);
// The slope and its interval for a tooltip: "중앙값 추세 +1.20 %/시간 (0.95–1.45, 90 % 구간)".
QString slopeText(const Forecast &f);

// How the forecast is made and what it assumes, in one paragraph for a reader of the report.
QString methodText();

// A row's fields in the run record: "forecast" (an object, or null) and, when null,
// "forecast_reason" (the forecast's text, or "기준 없음"), inserted into row.
void insertForecastFields(QJsonObject &row, const Forecast &f);

} // namespace forecast
