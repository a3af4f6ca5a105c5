#include "rundata/movestats.h"

#include <algorithm>
#include <cmath>

namespace rundata {

namespace {
const QString kTableRow = QStringLiteral("모션 %1-%2 %3");
const QString kCoordinateSeparator = QStringLiteral(", ");
} // namespace

QString rowName(const MoveRecord &r) {
    if (r.kind != rundata::MoveKind::Motion)
        return r.name;
    const QString &side = r.boxes[3];
    if (r.motion != 0)
        return kTableRow.arg(QString::number(r.motion), QString::number(r.step), side);
    // A record made without its coordinate boxes (a test's, a benchmark's) is its name alone.
    return side.isEmpty() ? r.name : r.name + QLatin1Char(' ') + side;
}

QString coordinatesText(const MoveRecord &r) {
    QString t = r.boxes[0];
    for (int i = 1; i < 5; ++i)
        t += kCoordinateSeparator + r.boxes[i];
    return t;
}

qint64 toMilliseconds(double seconds) {
    return std::llround(seconds * 1000.0);
}

qint64 toHalfMilliseconds(double seconds) {
    return std::llround(seconds * 2000.0);
}

QString travelText(double seconds) {
    const qint64 halves = toHalfMilliseconds(seconds);
    if (halves % 2 != 0 && std::abs(seconds * 2000.0 - double(halves)) < 1e-6)
        return QString::number(double(halves) / 2000.0, 'f', 4);
    return QString::number(seconds, 'f', 3);
}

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

namespace {

// Travel times are kept to the millisecond, so a row's times take few distinct values: counted
// one bin a millisecond, their order statistics come from one pass over them and a walk over the
// bins, where selection in a copy of a million times would move them all. The bins are kept per
// thread, so that a refresh allocates nothing.
constexpr qint64 kMaxBins = qint64(1) << 20;

struct MsCounts {
    std::vector<quint32> bins;
    std::vector<float> value; // the time of each bin, exactly as kept
    qint64 firstMs = 0;       // the milliseconds of the first bin
    std::size_t n = 0;

    // Counts values; false when one is not a whole millisecond as fromMilliseconds gives it, or
    // they span more than kMaxBins milliseconds.
    bool count(const float *v, std::size_t count) {
        n = count;
        float lo = v[0], hi = v[0];
        for (std::size_t i = 1; i < count; ++i) {
            lo = std::min(lo, v[i]);
            hi = std::max(hi, v[i]);
        }
        if (!(lo >= 0.0f) || !(hi < 1e6f))
            return false;
        const qint64 first = qint64(double(lo) * 1000.0 + 0.5);
        const qint64 last = qint64(double(hi) * 1000.0 + 0.5);
        if (last - first >= kMaxBins)
            return false;
        const std::size_t size = std::size_t(last - first + 1);
        firstMs = first;
        bins.assign(size, 0);
        value.resize(size);
        for (std::size_t k = 0; k < size; ++k)
            value[k] = fromMilliseconds(first + qint64(k));
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t k = std::size_t(qint64(double(v[i]) * 1000.0 + 0.5) - first);
            if (k >= size || value[k] != v[i])
                return false;
            ++bins[k];
        }
        return true;
    }

    // The milliseconds of the k-th smallest value (from 0).
    qint64 kthMs(std::size_t k) const {
        std::size_t seen = 0;
        for (std::size_t b = 0; b < bins.size(); ++b) {
            seen += bins[b];
            if (seen > k)
                return firstMs + qint64(b);
        }
        return firstMs + qint64(bins.size()) - 1;
    }

    // Worked out in whole milliseconds and divided once, so that the median of 1.003 and 1.004
    // is 1.0035 and not a float's sum that lands below it.
    double median() const {
        const qint64 upper = kthMs(n / 2);
        const qint64 lower = n % 2 != 0 ? upper : kthMs(n / 2 - 1);
        return double(lower + upper) / 2000.0;
    }
};

thread_local MsCounts t_counts;

// The median of n values, left as they are.
double medianOf(const float *values, std::size_t n, std::vector<float> &scratch) {
    if (n == 0)
        return 0.0;
    if (t_counts.count(values, n))
        return t_counts.median();
    scratch.assign(values, values + n);
    return medianInPlace(scratch.data(), n);
}

} // namespace

Summary summarize(const float *values, std::size_t n, std::vector<float> &scratch) {
    Summary s;
    s.count = n;
    if (n == 0)
        return s;
    // Nearest rank: the ceil(0.99 n)-th smallest value.
    const std::size_t rank = (99 * n + 99) / 100;
    MsCounts &c = t_counts;
    if (c.count(values, n)) {
        // Sums of whole milliseconds are exact up to 2^53 ms.
        double sumMs = 0.0;
        for (std::size_t b = 0; b < c.bins.size(); ++b)
            sumMs += double(c.bins[b]) * double(c.firstMs + qint64(b));
        const double meanMs = sumMs / double(n);
        s.mean = meanMs / 1000.0;
        if (n > 1) {
            double squares = 0.0;
            for (std::size_t b = 0; b < c.bins.size(); ++b) {
                const double d = double(c.firstMs + qint64(b)) - meanMs;
                squares += double(c.bins[b]) * d * d;
            }
            s.stddev = std::sqrt(squares / double(n - 1)) / 1000.0;
        }
        s.min = double(c.firstMs) / 1000.0;
        s.max = double(c.firstMs + qint64(c.bins.size()) - 1) / 1000.0;
        s.p99 = double(c.kthMs(rank - 1)) / 1000.0;
        s.median = c.median();
        return s;
    }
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
        s.stddev = std::sqrt(squares / double(n - 1));
    }

    scratch.assign(values, values + n);
    float *v = scratch.data();
    // The p99 is found first, over the whole set; the median's search then only needs the part
    // below it.
    std::nth_element(v, v + (rank - 1), v + n);
    s.p99 = v[rank - 1];
    // The median lies in the part below the p99 (n / 2 <= rank - 1 for every n).
    const std::size_t mid = n / 2;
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
    const double first = medianOf(values, tenth, scratch);
    const double last = medianOf(values + (n - tenth), tenth, scratch);
    if (first == 0.0)
        return std::nullopt;
    return (last - first) / first * 100.0;
}

bool MoveTable::namedByTable(const MoveRecord &r) {
    return r.kind == MoveKind::Motion && r.motion != 0;
}

bool MoveTable::sameKey(const RowKey &k, const MoveRecord &r) {
    if (k.kind != r.kind)
        return false;
    if (namedByTable(r))
        return k.motion == r.motion && k.step == r.step && k.side == r.boxes[3];
    return k.motion == 0 && k.name == r.name && (r.kind != MoveKind::Motion || k.side == r.boxes[3]);
}

size_t MoveTable::keyHash(const MoveRecord &r) {
    const bool motion = r.kind == MoveKind::Motion;
    if (namedByTable(r))
        return qHashMulti(0, r.motion, r.step, r.boxes[3]);
    return qHashMulti(1 + int(r.kind), r.name, motion ? r.boxes[3] : QString());
}

int MoveTable::rowFor(const MoveRecord &r) {
    const size_t hash = keyHash(r);
    for (auto it = m_byKey.constFind(hash); it != m_byKey.constEnd() && it.key() == hash; ++it) {
        const RowKey &key = m_keys[std::size_t(it.value())];
        if (sameKey(key, r))
            return key.row;
    }
    // A key not seen before: its row by name (two keys may name one row), made if it is new.
    const QString name = rowName(r);
    int i;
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
    RowKey key;
    key.kind = r.kind;
    key.row = i;
    if (namedByTable(r)) {
        key.motion = r.motion;
        key.step = r.step;
    } else {
        key.name = r.name;
    }
    if (r.kind == MoveKind::Motion)
        key.side = r.boxes[3];
    m_byKey.insert(hash, int(m_keys.size()));
    m_keys.push_back(std::move(key));
    return i;
}

int MoveTable::add(const MoveRecord &r) {
    const int i = rowFor(r);
    MoveRow &row = m_rows[std::size_t(i)];
    if (m_moves == 0)
        m_originMs = r.writtenMs - toMilliseconds(r.sinceStartSeconds);
    ++row.count;
    ++row.version;
    ++m_moves;
    switch (r.outcome) {
    case MoveRecord::Outcome::Done:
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
    m_byKey.clear();
    m_keys.clear();
    m_moves = 0;
    m_originMs = 0;
    m_zone = ClockZone();
}

std::size_t MoveTable::bytesHeld() const {
    std::size_t bytes = 0;
    for (const MoveRow &row : m_rows)
        bytes += (row.at.capacity() + row.travel.capacity()) * sizeof(float);
    return bytes;
}

const RowFigures &MoveTable::figures(int i) const {
    const MoveRow &row = m_rows[std::size_t(i)];
    Cached &c = m_cache[std::size_t(i)];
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
    int of(float x) const { return std::min(parts - 1, int((double(x) - x0) / width)); }
    float centre(int k) const { return float(x0 + (k + 0.5) * width); }

    // The first index from i on (x not decreasing, x[i] in slice k) whose point lies past slice
    // k. The points well inside the slice are passed over by a binary search; only those near its
    // upper edge are sliced one by one, so the result is that of slicing every point, without a
    // division a point.
    std::size_t end(const float *x, std::size_t i, std::size_t e, int k) const {
        if (k >= parts - 1)
            return e;
        const double edge = x0 + (k + 1) * width;
        const double inside = edge - (width * 1e-3 + 1e-9 * (std::abs(edge) + std::abs(x0)));
        std::size_t j =
            std::size_t(std::lower_bound(x + i, x + e, inside, [](float a, double v) { return a < v; }) - x);
        j = std::max(j, i + 1);
        while (j < e && of(x[j]) == k)
            ++j;
        return j;
    }
};

// The indices of the first point at or after x0 and the first after x1.
std::pair<std::size_t, std::size_t> visible(const float *x, std::size_t n, double x0, double x1) {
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
    if (n == 0 || columns <= 0 || !(x1 >= x0))
        return;
    const Slicer s{x0, x1 > x0 ? (x1 - x0) / columns : 1.0, columns};
    const auto [b, e] = visible(x, n, x0, x1);
    for (std::size_t i = b; i < e;) {
        const int k = s.of(x[i]);
        const std::size_t end = s.end(x, i, e, k);
        float lo = y[i], hi = y[i];
        for (std::size_t j = i + 1; j < end; ++j) {
            lo = std::min(lo, y[j]);
            hi = std::max(hi, y[j]);
        }
        out.push_back({s.centre(k), lo, hi});
        i = end;
    }
}

int medianBuckets(std::size_t moves, int columns) {
    return std::clamp(int(moves / kMovesPerMedianPoint), 1, std::max(1, columns / 8));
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
        const std::size_t end = s.end(x, b, e, k);
        const std::size_t count = end - b;
        scratch.clear();
        if (count <= kMedianSample) {
            scratch.assign(y + b, y + end);
        } else {
            for (std::size_t j = 0; j < kMedianSample; ++j)
                scratch.push_back(y[b + j * (count - 1) / (kMedianSample - 1)]);
        }
        out.push_back({s.centre(k), float(medianInPlace(scratch.data(), scratch.size()))});
        b = end;
    }
}

} // namespace rundata
