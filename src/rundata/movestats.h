// The statistics of travel times: a summary of one set of times, the drift between the first
// and the last tenth of a row, a compact table of every move of a run by name, and the
// decimation that lets a plot of a million points draw only what one pixel column can show.
// Pure logic: values in, values out.
#pragma once

#include "rundata/csvline.h"
#include "rundata/moverecord.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace rundata {

// Travel times of one set, in seconds. Empty (count 0) when the set is empty. Of times kept to
// the millisecond, every figure is worked out from the whole milliseconds: min, p99 and max are
// whole milliseconds, the median of an even count may be a half.
struct Summary {
    std::size_t count = 0;
    double min = 0.0;
    double median = 0.0; // the middle value; for an even count, the mean of the two middle ones
    double p99 = 0.0;    // nearest rank: the smallest value with at least 99 % of values at or under it
    double max = 0.0;
    double mean = 0.0;
    double stddev = 0.0; // sample standard deviation (n - 1); 0 for a single value
};

// scratch is working space, reused between calls so that a refresh allocates nothing.
Summary summarize(const float *values, std::size_t n, std::vector<float> &scratch);

// The median of values, reordering them.
double medianInPlace(float *values, std::size_t n);

// Fewer moves than this give no drift: a tenth of them would be one move or none.
constexpr std::size_t kDriftMinimum = 20;

// How much the median of the last tenth of the values differs from the median of the first
// tenth, in percent of the first; nothing under kDriftMinimum values or when the first median is 0.
std::optional<double> driftPercent(const float *values, std::size_t n, std::vector<float> &scratch);

// The statistics row a move belongs to, named by what was commanded: "모션 12-5 R" for motion 12
// at step 5 of the motion table on the right side, "모션(12, 7, 0, 0) R" (its journal name, a
// blank and its side letter) for any other motion frame, and the journal name of an origin or
// balance move ("1원점", "1원점 발란스").
QString rowName(const MoveRecord &r);
// The coordinate boxes of a move as one text, "12, 7, 0, R, 0": a row's coordinates column.
QString coordinatesText(const MoveRecord &r);

// Run and travel times are kept to the millisecond, as the move file writes them, so that a run
// read back from its file gives exactly the figures the live window showed. A time in seconds to
// whole milliseconds (half away from zero), and whole milliseconds to the float kept.
qint64 toMilliseconds(double seconds);
inline float fromMilliseconds(qint64 ms) {
    return float(double(ms) / 1000.0);
}
// A figure in half milliseconds: exact for every figure of a summary of whole milliseconds (its
// median may fall on a half), the nearest half for any other time.
qint64 toHalfMilliseconds(double seconds);
// A travel-time figure as the table, the report and the reasons show it: seconds to three
// decimals, to four for a median that falls on a half millisecond ("1.0035"), so that what is
// read is what was judged.
QString travelText(double seconds);

// One distinct move of the run (its row name) and every outcome it had. The travel times of its
// Done moves are kept as two float arrays, a move's time in the run and its travel time, each to
// the millisecond: 8 bytes a move, in the order the moves finished.
struct MoveRow {
    QString name;
    QString coordinates;
    rundata::MoveKind kind = rundata::MoveKind::Motion;
    std::vector<float> at;     // seconds since the program started, when the move was written
    std::vector<float> travel; // travel time in seconds
    quint64 count = 0;         // every move of this name, whatever its outcome
    quint64 timeouts = 0;
    quint64 alarms = 0;
    quint64 notSent = 0;
    // Raised by every new move, so that a refresh summarizes only the rows that changed.
    quint64 version = 0;
};

// A row's figures as the statistics window shows them.
struct RowFigures {
    Summary travel;
    std::optional<double> drift;
};

class MoveTable {
public:
    // Adds one finished move; returns the index of its row (rows in order of first appearance).
    int add(const MoveRecord &r);
    void clear();

    int rowCount() const { return int(m_rows.size()); }
    const MoveRow &row(int i) const { return m_rows[std::size_t(i)]; }
    quint64 moves() const { return m_moves; }
    // The wall clock (ms since the epoch) at run time 0, from the first move added: what a
    // move's time in the run is counted from.
    qint64 originMs() const { return m_originMs; }
    // How the table's clock times read: a move file's own offset, an older file's wall clock
    // (read in this machine's zone), or, as a live run's, this machine's zone.
    const ClockZone &zone() const { return m_zone; }
    void setZone(const ClockZone &zone) { m_zone = zone; }
    // Bytes held for the travel times (the arrays' capacity), for the memory figures.
    std::size_t bytesHeld() const;

    // The row's summary and drift, worked out again only when the row changed since the last call
    // (the cache is not part of the table's value: reading through a const table fills it).
    const RowFigures &figures(int i) const;

private:
    struct Cached {
        RowFigures figures;
        quint64 version = ~quint64(0);
    };
    // What a row's name is made of (rowName): a table motion's number, step and side, or the
    // record's name (and side). A record finds its row by these, so that its name is made as
    // text only for the first record of a row.
    struct RowKey {
        MoveKind kind = MoveKind::Motion;
        qint32 motion = 0, step = 0;
        QString name, side;
        int row = 0;
    };
    static bool namedByTable(const MoveRecord &r);
    static bool sameKey(const RowKey &k, const MoveRecord &r);
    static size_t keyHash(const MoveRecord &r);
    int rowFor(const MoveRecord &r);
    std::vector<MoveRow> m_rows;
    mutable std::vector<Cached> m_cache;
    QHash<QString, int> m_index;
    // The keys seen (m_keys) by a hash of each, so that keys of one hash are told apart.
    QMultiHash<size_t, int> m_byKey;
    std::vector<RowKey> m_keys;
    mutable std::vector<float> m_scratch;
    quint64 m_moves = 0;
    qint64 m_originMs = 0;
    ClockZone m_zone;
};

// One pixel column of a plot: the lowest and highest travel time of the points that fall in it.
struct PlotColumn {
    float x = 0; // the column's centre on the run-time axis
    float yMin = 0;
    float yMax = 0;
};

// The points (x[i], y[i]) with x in [x0, x1], x not decreasing, reduced to at most one PlotColumn
// for each of `columns` equal slices of the range; empty slices are left out. out is replaced.
void decimate(const float *x, const float *y, std::size_t n, double x0, double x1, int columns,
              std::vector<PlotColumn> &out);

// A running median of the same points: the median travel time of each of `buckets` equal slices
// of [x0, x1] (empty slices left out), at the slice's centre. A slice of more than kMedianSample
// points takes the median of an evenly spaced sample of that many, so that the cost does not
// grow with the run. out is replaced.
constexpr std::size_t kMedianSample = 1001;
// A plot's median line takes slices of kMovesPerMedianPoint moves at least, and at least eight
// pixel columns wide: smooth enough to show a trend, fine enough to show where it starts. A row
// with fewer than kMedianLineMinimum completed moves draws none.
constexpr std::size_t kMovesPerMedianPoint = 25;
constexpr std::size_t kMedianLineMinimum = 2 * kMovesPerMedianPoint;
// The slices of the median line of `moves` points drawn over `columns` pixel columns.
int medianBuckets(std::size_t moves, int columns);
struct MedianPoint {
    float x = 0;
    float y = 0;
};
void runningMedian(const float *x, const float *y, std::size_t n, double x0, double x1, int buckets,
                   std::vector<MedianPoint> &out, std::vector<float> &scratch);

} // namespace rundata
