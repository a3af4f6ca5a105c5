/*
 * Groups finished moves into rows by name and works out the figures and plot series made from
 * them. MoveTable::add files each record under its rowName and stores the times of completed
 * moves; figures runs summarize and driftPercent over those times and keeps the result until the
 * row's version changes. decimate and runningMedian thin a series sorted by x down to what a plot
 * can draw. The searches reorder their input, so they work on a scratch copy that the caller
 * passes in, and the stored order of moves stays as it was.
 */
#include "stats/movestats.h"

#include <algorithm>
#include <cmath>

namespace stats {

namespace {
const QString kTableRow = QStringLiteral("모션 %1-%2 %3");
const QString kCoordinateSeparator = QStringLiteral(", ");
} // namespace

QString rowName(const MoveRecord &r) {
    if (r.kind != manual::MoveKind::Motion)
        return r.name;
    const QString &side = r.boxes[3];
    // The three-argument arg() fills all the places in one pass, so a side text that itself holds
    // a % sign and a digit is not filled in again.
    if (r.motion != 0)
        return kTableRow.arg(QString::number(r.motion), QString::number(r.step), side);
    // A record made without its coordinate boxes (a test's, a benchmark's) is its name alone.
    return side.isEmpty() ? r.name : r.name + QLatin1Char(' ') + side;
}

QString coordinatesText(const MoveRecord &r) {
    // Empty boxes keep their separators, so a value's place in the text still tells which box it
    // came from.
    QString t = r.boxes[0];
    for (int i = 1; i < 5; ++i)
        t += kCoordinateSeparator + r.boxes[i];
    return t;
}

qint64 toMilliseconds(double seconds) {
    // llround rounds to the nearest millisecond, halves away from zero: 1.2346 s gives 1235, where
    // a plain cast would give 1234.
    return std::llround(seconds * 1000.0);
}

// Reorders the values, so callers hand in a copy. For {4, 1, 3, 2} mid is 2, the upper middle
// value is 3, the lower one 2, and the median 2.5.
double medianInPlace(float *values, std::size_t n) {
    if (n == 0)
        return 0.0;
    const std::size_t mid = n / 2;
    std::nth_element(values, values + mid, values + n);
    const double upper = values[mid];
    if (n % 2 != 0)
        return upper;
    // nth_element leaves every value below mid at or under it; the largest of them is the other
    // middle value.
    const double lower = *std::max_element(values, values + mid);
    return (lower + upper) / 2.0;
}

Summary summarize(const float *values, std::size_t n, std::vector<float> &scratch) {
    Summary s;
    s.count = n;
    if (n == 0)
        return s;
    double sum = 0.0;
    float lo = values[0], hi = values[0];
    for (std::size_t i = 0; i < n; ++i) {
        const float v = values[i];
        sum += v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    s.min = lo;
    s.max = hi;
    s.mean = sum / double(n);
    if (n > 1) {
        double squares = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double d = values[i] - s.mean;
            squares += d * d;
        }
        // The sample deviation, divided by n - 1; with a single value it is not worked out, as
        // that would divide by zero.
        s.stddev = std::sqrt(squares / double(n - 1));
    }

    scratch.assign(values, values + n);
    float *v = scratch.data();
    // Nearest rank: the ceil(0.99 n)-th smallest value. Found first, over the whole set; the
    // median's search then only needs the part below it.
    const std::size_t rank = (99 * n + 99) / 100;
    // The whole-number rank avoids rounding errors of 0.99: for n = 150 it is 14949 / 100 = 149,
    // the ceiling of 148.5. It is at least 1 for every n above zero, so rank - 1 is a valid index.
    std::nth_element(v, v + (rank - 1), v + n);
    s.p99 = v[rank - 1];
    // The median lies in the part below the p99 (n / 2 <= rank - 1 for every n).
    const std::size_t mid = n / 2;
    // With one or two values mid equals rank - 1, and the first search has already put the
    // median's upper value in place.
    if (mid < rank - 1)
        std::nth_element(v, v + mid, v + (rank - 1));
    const double upper = v[mid];
    s.median = n % 2 != 0 ? upper : (double(*std::max_element(v, v + mid)) + upper) / 2.0;
    return s;
}

std::optional<double> driftPercent(const float *values, std::size_t n, std::vector<float> &scratch) {
    if (n < kDriftMinimum)
        return std::nullopt;
    const std::size_t tenth = n / 10;
    scratch.assign(values, values + tenth);
    const double first = medianInPlace(scratch.data(), tenth);
    scratch.assign(values + (n - tenth), values + n);
    const double last = medianInPlace(scratch.data(), tenth);
    // A zero median cannot be divided by. An empty tenth also ends here, since its median is 0.0.
    if (first == 0.0)
        return std::nullopt;
    return (last - first) / first * 100.0;
}

// Returns the row's index, which stays valid until clear() because rows are only added at the end.
// m_rows and m_cache grow together, so one index serves both. A row's coordinates and kind are
// those of the first record with its name.
int MoveTable::add(const MoveRecord &r) {
    int i;
    const QString name = rowName(r);
    const auto found = m_index.constFind(name);
    if (found != m_index.constEnd()) {
        i = found.value();
    } else {
        i = int(m_rows.size());
        m_index.insert(name, i);
        MoveRow row;
        row.name = name;
        row.coordinates = coordinatesText(r);
        row.kind = r.kind;
        m_rows.push_back(std::move(row));
        m_cache.emplace_back();
    }
    // Taken only after the push_back above, which may move the rows in memory.
    MoveRow &row = m_rows[std::size_t(i)];
    ++row.count;
    // Raised for every outcome, so figures() and others that compare versions see that the row has
    // had a move.
    ++row.version;
    ++m_moves;
    switch (r.outcome) {
    case MoveRecord::Outcome::Done:
        // Only completed moves have times; at and travel grow together, so the same index in both
        // is the same move.
        row.at.push_back(fromMilliseconds(toMilliseconds(r.sinceStartSeconds)));
        row.travel.push_back(fromMilliseconds(toMilliseconds(r.travelSeconds)));
        break;
    case MoveRecord::Outcome::Timeout:
        ++row.timeouts;
        break;
    case MoveRecord::Outcome::Alarm:
        ++row.alarms;
        break;
    case MoveRecord::Outcome::NotSent:
        ++row.notSent;
        break;
    case MoveRecord::Outcome::Aborted:
        break;
    }
    return i;
}

void MoveTable::clear() {
    m_rows.clear();
    m_cache.clear();
    m_index.clear();
    m_moves = 0;
}

std::size_t MoveTable::bytesHeld() const {
    std::size_t bytes = 0;
    // Counts the capacity the vectors reserved, not just the values in use, and leaves out the
    // names and the rows themselves.
    for (const MoveRow &row : m_rows)
        bytes += (row.at.capacity() + row.travel.capacity()) * sizeof(float);
    return bytes;
}

const RowFigures &MoveTable::figures(int i) {
    const MoveRow &row = m_rows[std::size_t(i)];
    Cached &c = m_cache[std::size_t(i)];
    // Works the figures out at most once per version, so asking again without a new move costs one
    // comparison.
    if (c.version != row.version) {
        c.figures.travel = summarize(row.travel.data(), row.travel.size(), m_scratch);
        c.figures.drift = driftPercent(row.travel.data(), row.travel.size(), m_scratch);
        c.version = row.version;
    }
    return c.figures;
}

namespace {
// The slice of [x0, x1] split into `parts` that x falls in, clamped to the last one.
struct Slicer {
    double x0, width;
    int parts;
    // With x0 = 0, a width of 10 and 10 parts, x = 25 falls in slice 2, and x = 100 would give 10
    // but is held at 9. Nothing holds the lower end: x must not be below x0, which visible() sees
    // to.
    int of(float x) const { return std::min(parts - 1, int((double(x) - x0) / width)); }
    float centre(int k) const { return float(x0 + (k + 0.5) * width); }
};

// The indices of the first point at or after x0 and the first after x1.
std::pair<std::size_t, std::size_t> visible(const float *x, std::size_t n, double x0, double x1) {
    // Binary searches, so x must be in ascending order. Points exactly at x0 or x1 are both
    // inside.
    const std::size_t b =
        std::size_t(std::lower_bound(x, x + n, x0, [](float a, double v) { return a < v; }) - x);
    const std::size_t e =
        std::size_t(std::upper_bound(x, x + n, x1, [](double v, float a) { return v < a; }) - x);
    return {b, std::max(b, e)};
}
} // namespace

void decimate(const float *x, const float *y, std::size_t n, double x0, double x1, int columns,
              std::vector<PlotColumn> &out) {
    out.clear();
    // Written as a negation so that a NaN bound is turned away too.
    if (n == 0 || columns <= 0 || !(x1 >= x0))
        return;
    // A range of a single x gets a width of 1, so that of() does not divide by zero.
    const Slicer s{x0, x1 > x0 ? (x1 - x0) / columns : 1.0, columns};
    const auto [b, e] = visible(x, n, x0, x1);
    int current = -1;
    for (std::size_t i = b; i < e; ++i) {
        const int k = s.of(x[i]);
        if (k != current) {
            // Columns without points are left out, so a gap in the data stays a gap. As x ascends,
            // a column's points follow one another and it is never opened twice.
            out.push_back({s.centre(k), y[i], y[i]});
            current = k;
        } else {
            PlotColumn &c = out.back();
            c.yMin = std::min(c.yMin, y[i]);
            c.yMax = std::max(c.yMax, y[i]);
        }
    }
}

void runningMedian(const float *x, const float *y, std::size_t n, double x0, double x1, int buckets,
                   std::vector<MedianPoint> &out, std::vector<float> &scratch) {
    out.clear();
    if (n == 0 || buckets <= 0 || !(x1 >= x0))
        return;
    const Slicer s{x0, x1 > x0 ? (x1 - x0) / buckets : 1.0, buckets};
    auto [b, e] = visible(x, n, x0, x1);
    while (b < e) {
        const int k = s.of(x[b]);
        std::size_t end = b + 1;
        while (end < e && s.of(x[end]) == k)
            ++end;
        const std::size_t count = end - b;
        scratch.clear();
        if (count <= kMedianSample) {
            scratch.assign(y + b, y + end);
        } else {
            // Spreads the sample evenly from the bucket's first point to its last, which bounds
            // the work per bucket. Were the sample five points out of nine, it would take offsets
            // 0, 2, 4, 6 and 8.
            for (std::size_t j = 0; j < kMedianSample; ++j)
                scratch.push_back(y[b + j * (count - 1) / (kMedianSample - 1)]);
        }
        out.push_back({s.centre(k), float(medianInPlace(scratch.data(), scratch.size()))});
        b = end;
    }
}

} // namespace stats
