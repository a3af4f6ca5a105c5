// A forecast of wear: when a row's travel time reaches its limit if it keeps drifting as it has.
//
// Method. The row's completed moves are cut into equal slices of run time (fixed time bins); each
// slice with enough moves gives one point: the mean run time of its moves, and their median (for
// the median limit) or their p99 (for the p99 limit). Through these points goes the Theil–Sen
// line: its slope is the median of the slopes between every pair of points, so that an alarm, an
// odd move or a whole odd slice does not swing it. The slope's interval is Sen's: the pairwise
// slopes of the ranks that Kendall's S, in its normal approximation, puts at the two tails of the
// stated level. The line passes through the points' mean time at the median of the points laid
// back along the slope (the pivot), whose own interval comes from the ranks of a median. The
// crossing is where that line meets the limit; its interval adds the slope's and the pivot's
// half-widths in quadrature, each projected to the limit.
//
// A rising trend is only called one when the slope's lower bound is above zero at that level;
// otherwise the row has no trend ("추세 없음"). A fitted line already at or above the limit at the
// row's last move has "이미 초과". Pure logic: values in, values and texts out.
#pragma once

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
// this many completed moves, and this many slices with moves in them.
constexpr double kMinSpanS = 2.0 * 3600.0;
constexpr std::size_t kMinMoves = 100;
constexpr std::size_t kMinBins = 6;
// Slices: about this many moves each, between the two counts; a slice with fewer than
// kMinBinMoves moves gives no point. A p99 point needs kMinP99BinMoves moves in its slice.
constexpr std::size_t kMovesPerBin = 25;
constexpr std::size_t kFewestBins = 12;
constexpr std::size_t kMostBins = 48;
constexpr std::size_t kMinBinMoves = 3;
constexpr std::size_t kMinP99BinMoves = 50;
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
    Exceeded,  // the trend line is at or above a limit at the row's last move
    Crossing,  // the trend line reaches a limit ahead
};

// Which figure a projection follows.
enum class Key : quint8 { Median, P99 };
// "median_max_s", "p99_max_s": the limit's key in the criteria and the record.
QString keyWord(Key k);

struct Forecast {
    State state = State::NoLimit;
    Key key = Key::Median; // for Exceeded and Crossing: the limit reached first
    // Why there is not enough data: the run time and the moves seen, the slices with moves.
    double spanS = 0.0;
    std::size_t moves = 0;
    std::size_t bins = 0;
    // The slope of the key's trend and its interval, in percent of the trend's value at the
    // row's first move per hour of run time (also for NoTrend and Exceeded when a line was fitted).
    double slopePctPerH = 0.0, slopeLowPctPerH = 0.0, slopeHighPctPerH = 0.0;
    // The crossing and its interval, in seconds of run time from the row's last move.
    double crossingS = 0.0, lowS = 0.0, highS = 0.0;
    // Where the projection starts, for a plot: the row's last move in run time (s) and the trend
    // line's travel time there (s), when a line was fitted; the limit it projects to (s).
    double lastAtS = 0.0, levelAtLastS = 0.0, limitS = 0.0;
    // The crossing on the wall clock, ms since the epoch.
    qint64 atMs = 0;
};

// Working space reused between rows and refreshes, so that a refresh allocates almost nothing.
struct Workspace {
    std::vector<float> values;
    std::vector<double> x, median, p99x, p99, slopes;
};

// The forecast of one row's completed moves: at[i] the move's run time in seconds (not
// decreasing), travel[i] its travel time. originMs is the wall clock at run time 0.
Forecast forecastRow(const float *at, const float *travel, std::size_t n, const TravelLimits &limits,
                     qint64 originMs, Workspace &ws);

// The Theil–Sen line through (x[i], y[i]) with its slope's and pivot's intervals at `level`:
// exposed for the tests. slopes is working space. False with fewer than two distinct x.
struct Line {
    double slope = 0.0, slopeLow = 0.0, slopeHigh = 0.0;
    double pivotX = 0.0, pivotY = 0.0, pivotLow = 0.0, pivotHigh = 0.0;
};
bool theilSen(const double *x, const double *y, std::size_t n, double level, Line *out,
              std::vector<double> &slopes);

// As the window and the report show it: "한계 도달 예상: 약 37시간 후 (25–60시간,
// 2026-12-19 14시경)", "추세 없음", "이미 초과", "데이터 부족 (1.2시간, 2시간 필요)"; empty
// without a travel-time limit.
QString forecastText(const Forecast &f);
// The slope and its interval for a tooltip: "중앙값 추세 +1.20 %/시간 (0.95–1.45, 90 % 구간)".
QString slopeText(const Forecast &f);

// How the forecast is made, in one paragraph for a reader of the report: the slices, the
// Theil–Sen line, the interval's level and what a row needs before it is forecast.
QString methodText();

// A row's fields in the run record: "forecast" (an object, or null) and, when null,
// "forecast_reason" (the forecast's text, or "기준 없음"), inserted into row.
void insertForecastFields(QJsonObject &row, const Forecast &f);

} // namespace forecast
