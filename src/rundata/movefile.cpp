#include "rundata/movefile.h"

#include "func/func.h"
#include "manual/movecommand.h"
#include "rundata/csvline.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

namespace rundata {

namespace {

const QString kMissing = QStringLiteral("이동 기록 파일이 없습니다: %1");
const QString kCannotOpen = QStringLiteral("이동 기록 파일을 열 수 없습니다: %1");
const QString kCannotRead = QStringLiteral("이동 기록 파일을 읽다가 실패했습니다: %1");
const QString kEmpty = QStringLiteral("이동 기록 파일이 비어 있습니다: %1");
const QString kBinary = QStringLiteral("이동 기록 파일이 아닙니다 (글자가 아닌 이진 파일): %1");
const QString kWrongHeader =
    QStringLiteral("이동 기록 파일이 아닙니다 (첫 줄이 이동 기록의 머리글이 아님): %1");
const QString kTravelBeyond = QStringLiteral("이동 시간 %1초가 가장 긴 시간 초과 %2초보다 깁니다");

// What a travel time may exceed the longest reply time-out by: the serial line's latency and the
// program's own delay before it stamps the reply.
constexpr qint64 kTravelMarginMs = 5000;
// Lines of one time that are compared one by one for a repeat; beyond this many, by their hashes.
constexpr std::size_t kSameTimeCompared = 64;

// The headers before the motion and step columns came (the same columns up to alarm), and before
// utc_offset came.
constexpr char kHeaderWithoutMotion[] =
    "time,elapsed_s,source,command,po1,po2,po3,side,flag,travel_s,outcome,alarm";
constexpr char kHeaderWithoutOffset[] =
    "time,elapsed_s,source,command,po1,po2,po3,side,flag,travel_s,outcome,alarm,motion,step";
constexpr int kColumnsWithoutMotion = 12;
constexpr int kColumnsWithMotion = 14;
constexpr int kColumnsWithOffset = 15;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The motion table's bounds, as the self test numbers its motions and steps.
constexpr quint32 kMaxMotion = 20;
constexpr quint32 kMaxStep = 5;

// One field of a line, after its quotes are taken off.
struct Field {
    const char *begin = nullptr;
    const char *end = nullptr;
    bool empty() const { return begin == end; }
    bool is(const char *word) const {
        const std::size_t n = std::strlen(word);
        return std::size_t(end - begin) == n && std::memcmp(begin, word, n) == 0;
    }
};

// Splits a line at its commas into at most `max` fields. A field is either plain (no quote in it)
// or wholly quoted, its inner quotes doubled; anything else is broken quoting. A line without a
// quote (every line the program writes) is split where it lies; the fields of one with quotes are
// copied to scratch without their quotes, and point into it.
int splitFields(const char *line, qsizetype size, Field *fields, int max, std::string &scratch) {
    const char *p = line;
    const char *const end = p + size;
    if (!std::memchr(p, '"', std::size_t(size))) {
        int n = 0;
        for (const char *q = p;; ++q) {
            if (q == end || *q == ',') {
                if (n == max)
                    return -1;
                fields[n++] = Field{p, q};
                if (q == end)
                    return n;
                p = q + 1;
            }
        }
    }
    scratch.clear();
    scratch.reserve(std::size_t(size));
    std::size_t starts[kColumnsWithOffset + 1];
    int n = 0;
    for (;;) {
        if (n == max)
            return -1;
        starts[n] = scratch.size();
        if (p != end && *p == '"') {
            ++p;
            for (;;) {
                if (p == end)
                    return -1; // never closed
                if (*p == '"') {
                    if (p + 1 != end && p[1] == '"') {
                        scratch += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                scratch += *p++;
            }
            if (p != end && *p != ',')
                return -1; // text after the closing quote
        } else {
            for (; p != end && *p != ','; ++p) {
                if (*p == '"')
                    return -1; // a quote inside a plain field
                scratch += *p;
            }
        }
        ++n;
        if (p == end)
            break;
        ++p; // the comma
    }
    starts[n] = scratch.size();
    for (int i = 0; i < n; ++i)
        fields[i] = Field{scratch.data() + starts[i], scratch.data() + starts[i + 1]};
    return n;
}

// A whole number of at most nine digits, no sign, at most max.
bool readCount(const Field &f, quint32 max, quint32 *out) {
    if (f.empty() || f.end - f.begin > 9)
        return false;
    quint32 v = 0;
    for (const char *p = f.begin; p != f.end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + quint32(*p - '0');
    }
    if (v > max)
        return false;
    *out = v;
    return true;
}

// Seconds as the file writes them, "-12.345", to whole milliseconds: up to twelve digits before
// the point, any after it (rounded half away from zero at the third).
bool readMilliseconds(const Field &f, qint64 *out) {
    const char *p = f.begin;
    const bool negative = p != f.end && *p == '-';
    if (negative)
        ++p;
    qint64 whole = 0;
    int digits = 0;
    for (; p != f.end && *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 12)
            return false;
        whole = whole * 10 + (*p - '0');
    }
    if (digits == 0)
        return false;
    qint64 ms = whole * 1000;
    if (p != f.end) {
        if (*p++ != '.' || p == f.end)
            return false;
        qint64 scale = 100;
        for (int i = 0; p != f.end; ++p, ++i) {
            if (*p < '0' || *p > '9')
                return false;
            if (i < 3) {
                ms += (*p - '0') * scale;
                scale /= 10;
            } else if (i == 3 && *p >= '5') {
                ++ms;
            }
        }
    }
    *out = negative ? -ms : ms;
    return true;
}

// A side or flag field: one character that stands for one byte of the frame.
bool readByteChar(const Field &f, quint8 *out) {
    // One ASCII byte is its own character (nearly every file); anything else is decoded.
    if (f.end - f.begin == 1 && quint8(*f.begin) < 0x80) {
        *out = quint8(*f.begin);
        return true;
    }
    const QString s = QString::fromUtf8(f.begin, f.end - f.begin);
    if (s.size() != 1 || s.at(0).unicode() > 0xFF)
        return false;
    *out = quint8(s.at(0).unicode());
    return true;
}

template <typename E, std::size_t N>
bool readWord(const Field &f, const E (&values)[N], const char *(*word)(E), E *out) {
    for (E v : values) {
        const char *w = word(v);
        if (!f.empty() && *f.begin == *w && f.is(w)) {
            *out = v;
            return true;
        }
    }
    return false;
}

constexpr MoveRecord::Source kSources[] = {MoveRecord::Source::Manual, MoveRecord::Source::Self,
                                           MoveRecord::Source::Repeat};
constexpr rundata::MoveKind kKinds[] = {rundata::MoveKind::Origin1, rundata::MoveKind::Origin2,
                                        rundata::MoveKind::Balance, rundata::MoveKind::Motion};
constexpr MoveRecord::Outcome kOutcomes[] = {MoveRecord::Outcome::Done, MoveRecord::Outcome::Timeout,
                                             MoveRecord::Outcome::Alarm, MoveRecord::Outcome::NotSent,
                                             MoveRecord::Outcome::Aborted};

bool isDigitAt(const char *t, std::initializer_list<int> at) {
    for (int i : at) {
        if (t[i] < '0' || t[i] > '9')
            return false;
    }
    return true;
}

int number(const char *t, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (t[i] - '0');
    return v;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (H. Hinnant's days_from_civil).
qint64 daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = int(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// "YYYY-MM-DD HH:MM:SS.mmm" as milliseconds since the epoch of the same wall-clock time in UTC:
// no time zone is asked, so no hour is skipped or doubled.
bool readWallClock(const Field &time, qint64 *ms) {
    const char *t = time.begin;
    if (time.end - t != 23 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':' ||
        t[19] != '.' || !isDigitAt(t, {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22}))
        return false;
    const int year = number(t, 4), month = number(t + 5, 2), day = number(t + 8, 2);
    const int hour = number(t + 11, 2), minute = number(t + 14, 2), second = number(t + 17, 2);
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 ||
        day > kMonthDays[month - 1] + (month == 2 && leapYear(year) ? 1 : 0) || hour > 23 || minute > 59 ||
        second > 59)
        return false;
    *ms = ((daysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000 + second * 1000 +
          number(t + 20, 3);
    return true;
}

// "+09:00" or "-03:30" (at most 18 hours) in seconds.
bool readUtcOffset(const Field &f, qint32 *seconds) {
    const char *t = f.begin;
    if (f.end - t != 6 || (t[0] != '+' && t[0] != '-') || t[3] != ':' || !isDigitAt(t, {1, 2, 4, 5}))
        return false;
    const int hours = number(t + 1, 2), minutes = number(t + 4, 2);
    if (hours > 18 || minutes > 59)
        return false;
    *seconds = (t[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return true;
}

} // namespace

qint64 longestTravelMs() {
    return qint64(*std::max_element(std::begin(DEF_TimeOut), std::end(DEF_TimeOut))) + kTravelMarginMs;
}

// Eight bytes at a time: a line is about 80 bytes, and after a time went back every line of a file
// of millions is hashed, so a cryptographic hash would cost more than reading the line.
quint64 MoveFileReader::defaultLineHash(const char *p, qsizetype size) {
    constexpr quint64 kMultiplier = 0x9E3779B97F4A7C15ull;
    quint64 h = quint64(size) * kMultiplier;
    const auto mix = [&h](quint64 w) {
        h = (h ^ w) * kMultiplier;
        h ^= h >> 29;
    };
    for (; size >= 8; p += 8, size -= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    quint64 tail = 0;
    std::memcpy(&tail, p, std::size_t(size));
    mix(tail);
    return h ^ (h >> 32);
}

// Every line read, as the reader keeps it, with the hash of its bytes: looked up by the hash and
// told apart by the bytes.
struct MoveFileReader::AllSeen {
    struct Line {
        quint64 hash, kept;
    };
    struct Hash {
        std::size_t operator()(const Line &l) const { return std::size_t(l.hash); }
    };
    struct Equal {
        MoveFileReader *reader;
        bool operator()(const Line &a, const Line &b) const {
            return a.hash == b.hash && reader->sameLines(a.kept, b.kept);
        }
    };
    explicit AllSeen(MoveFileReader *reader) : lines(0, Hash{}, Equal{reader}) {}
    std::unordered_set<Line, Hash, Equal> lines;
};

MoveFileReader::MoveFileReader(const QString &fileName, LineHash lineHash)
    : m_fileName(fileName), m_lineHash(lineHash) {
    m_line.reserve(kMaxLine);
}

MoveFileReader::~MoveFileReader() = default;

bool MoveFileReader::refuse(const QString &what) {
    m_refused = true;
    m_summary.error = what.arg(m_fileName);
    return false;
}

bool MoveFileReader::feed(const char *data, qsizetype size, const Sink &sink) {
    if (m_refused)
        return false;
    if (size > 0)
        m_anyBytes = true;
    const char *p = data;
    const char *const end = data + size;
    while (p != end) {
        // Between lines, a whole line of these bytes without a quote in it (every line the
        // program writes) is read where it lies; the header, a line with quotes, a line longer
        // than any of ours and a line that the bytes do not finish go byte by byte below.
        if (!m_header && m_line.isEmpty() && !m_overlong) {
            const char *lineEnd = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
            if (lineEnd && lineEnd - p <= kMaxLine && !std::memchr(p, '"', std::size_t(lineEnd - p))) {
                ++m_nextLineNumber;
                lineEnded(p, lineEnd - p, false, sink);
                p = lineEnd + 1;
                m_lineStart = m_fed + (p - data);
                continue;
            }
        }
        const char c = *p++;
        if (c == '\n') {
            ++m_nextLineNumber;
            // A line break inside quotes belongs to a field only where a field of one character
            // can be one (a side or flag byte); anywhere else it ends the line, whose quoting is
            // then broken.
            if (!(m_inQuotes && m_quotedLength <= 1)) {
                endOfLine(sink);
                if (m_refused)
                    return false;
                m_lineStart = m_fed + (p - data);
                continue;
            }
        }
        if (m_line.size() < kMaxLine) {
            m_line.append(c);
        } else if (m_header) {
            // No header is this long: the file is refused without reading on.
            return readHeader(m_line);
        } else {
            m_overlong = true;
        }
        if (m_inQuotes) {
            if (c == '"')
                m_inQuotes = false;
            else
                ++m_quotedLength;
        } else if (c == '"' && m_fieldStart) {
            m_inQuotes = true;
            m_quotedLength = 0;
        }
        m_fieldStart = !m_inQuotes && c == ',';
    }
    m_fed += size;
    return true;
}

void MoveFileReader::endOfLine(const Sink &sink) {
    const bool overlong = m_overlong;
    m_overlong = false;
    m_fieldStart = true;
    m_inQuotes = false;
    lineEnded(m_line.constData(), m_line.size(), overlong, sink);
    m_line.resize(0); // keeps its room for the next line
}

void MoveFileReader::lineEnded(const char *line, qsizetype size, bool overlong, const Sink &sink) {
    const quint64 number = m_lineNumber;
    const quint64 last = m_nextLineNumber - 1;
    m_lineNumber = m_nextLineNumber;
    if (size > 0 && line[size - 1] == '\r')
        --size;
    if (m_header) {
        m_header = false;
        readHeader(QByteArray(line, overlong ? std::min(size, kMaxLine) : size));
        return;
    }
    // A header line within the file: a run appended under the same name starts at the next
    // record, in the columns its header names.
    if (!overlong && size > 0 && (line[0] == 't' || line[0] == kByteOrderMark[0])) {
        if (const int columns = headerColumns(QByteArray(line, size))) {
            m_columns = columns;
            m_runPending = true;
            m_runFirstLine = number;
            return;
        }
    }
    MoveRecord *r = overlong ? nullptr : readRecord(line, size);
    if (!r) {
        if (!m_reason.isEmpty()) {
            m_summary.unreadableReasons.push_back(LineNote{number, m_reason});
            m_reason.clear();
        }
        unreadable(number, last);
    } else if (repeated(line, size, r->writtenMs)) {
        // A header followed by lines read before is a copy of the file joined to it, not a run.
        m_runPending = false;
        m_summary.duplicateLines.push_back(number);
    } else {
        record(number, r, sink);
    }
}

bool MoveFileReader::repeated(const char *line, qsizetype size, qint64 writtenMs) {
    if (!m_allSeen) {
        if (!m_anySeen || writtenMs > m_seenUpToMs) {
            m_recent.clear();
            m_recentLines.clear();
            m_seenUpToMs = writtenMs;
            m_anySeen = true;
        } else if (writtenMs == m_seenUpToMs && m_recentLines.size() < kSameTimeCompared) {
            for (const quint64 r : m_recentLines) {
                if (qsizetype(r & kSizeMask) == size &&
                    std::memcmp(m_recent.data() + (r >> kSizeBits), line, std::size_t(size)) == 0)
                    return true;
            }
        } else {
            // A time went back (or too many lines share one): every line from here is looked up.
            m_allSeen = std::make_unique<AllSeen>(this);
            m_allSeen->lines.reserve(m_seen.size() + m_seen.size() / 2);
            for (const quint64 kept : m_seen) {
                const char *bytes = bytesOf(kept);
                // A line that cannot be read again (the file cut meanwhile) is no line to repeat.
                if (bytes)
                    m_allSeen->lines.insert({m_lineHash(bytes, qsizetype(kept & kSizeMask)), kept});
            }
            std::vector<quint64>().swap(m_seen);
            std::string().swap(m_recent);
            std::vector<quint64>().swap(m_recentLines);
        }
    }
    const std::size_t copied = m_copies.size();
    const quint64 kept = keep(line, size);
    if (!m_allSeen) {
        m_seen.push_back(kept);
        m_recentLines.push_back(quint64(m_recent.size()) << kSizeBits | quint64(size));
        m_recent.append(line, std::size_t(size));
        return false;
    }
    m_current = line;
    m_currentKept = kept;
    const bool added = m_allSeen->lines.insert({m_lineHash(line, size), kept}).second;
    m_current = nullptr;
    if (added)
        return false;
    m_copies.resize(copied); // the repeat's copy is not kept
    return true;
}

quint64 MoveFileReader::keep(const char *line, qsizetype size) {
    quint64 at = quint64(m_lineStart);
    if (!m_source) {
        at = quint64(m_copies.size());
        m_copies.append(line, std::size_t(size));
    }
    return at << kSizeBits | quint64(size);
}

const char *MoveFileReader::bytesOf(quint64 kept) {
    if (m_current && kept == m_currentKept)
        return m_current;
    if (!m_source)
        return m_copies.data() + (kept >> kSizeBits);
    return m_source(qint64(kept >> kSizeBits), qsizetype(kept & kSizeMask));
}

bool MoveFileReader::sameLines(quint64 a, quint64 b) {
    const qsizetype size = qsizetype(a & kSizeMask);
    if (qsizetype(b & kSizeMask) != size)
        return false;
    // Two lines read again from the file do not fit in its one block at once: one is copied.
    const char *first = bytesOf(a);
    if (!first)
        return false;
    if (m_source && first != m_current) {
        m_compared.assign(first, std::size_t(size));
        first = m_compared.data();
    }
    const char *second = bytesOf(b);
    return second && std::memcmp(first, second, std::size_t(size)) == 0;
}

void MoveFileReader::record(quint64 number, MoveRecord *r, const Sink &sink) {
    // elapsed_s that starts again is the program started again under the same log name: a run
    // of its own, as one after a header line is.
    std::vector<MoveFileRun> &runs = m_summary.runs;
    if (runs.empty() || m_runPending || m_elapsedMs < m_lastElapsedMs) {
        const quint64 first = runs.empty() ? 1 : m_runPending ? m_runFirstLine : number;
        if (!runs.empty())
            runs.back().lastLine = first - 1;
        MoveFileRun run;
        run.firstLine = first;
        run.firstWrittenMs = r->writtenMs;
        runs.push_back(run);
        m_runPending = false;
    } else if (r->writtenMs < m_lastWrittenMs) {
        m_summary.backwardLines.push_back(number);
    }
    MoveFileRun &run = runs.back();
    ++run.records;
    run.lastWrittenMs = r->writtenMs;
    m_lastElapsedMs = m_elapsedMs;
    m_lastWrittenMs = r->writtenMs;
    r->sinceStartSeconds = double(m_elapsedMs) / 1000.0;
    ++m_summary.records;
    sink(*r);
}

void MoveFileReader::unreadable(quint64 first, quint64 last) {
    // A line that went on past a line break (an opening quote at its end) took the next line
    // with it: both are named.
    for (quint64 n = first; n <= last; ++n)
        m_summary.unreadableLines.push_back(n);
}

int MoveFileReader::headerColumns(QByteArray line) {
    if (line.startsWith(kByteOrderMark))
        line.remove(0, 3);
    if (line == QByteArray(kCsvHeader).chopped(2))
        return kColumnsWithOffset;
    if (line == kHeaderWithoutOffset)
        return kColumnsWithMotion;
    if (line == kHeaderWithoutMotion)
        return kColumnsWithoutMotion;
    return 0;
}

bool MoveFileReader::readHeader(QByteArray line) {
    m_columns = headerColumns(line);
    if (m_columns)
        return true;
    // Not our header: tell a file of text from one of bytes (a picture, a spreadsheet's own
    // format, UTF-16 text), by control characters and by UTF-8 that does not decode.
    bool binary = false;
    for (char c : line) {
        if (quint8(c) < 0x20 && c != '\t' && c != '\r')
            binary = true;
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(line);
    return refuse(binary || utf8.hasError() ? kBinary : kWrongHeader);
}

MoveRecord *MoveFileReader::readRecord(const char *line, qsizetype size) {
    Field f[kColumnsWithOffset];
    if (splitFields(line, size, f, m_columns, m_scratch) != m_columns)
        return nullptr;

    // time: "YYYY-MM-DD HH:MM:SS.mmm", local time where it was written, and its offset from UTC.
    qint64 writtenMs = 0;
    if (!readWallClock(f[0], &writtenMs))
        return nullptr;
    std::optional<qint32> offset;
    if (m_columns == kColumnsWithOffset) {
        qint32 seconds = 0;
        if (!readUtcOffset(f[14], &seconds))
            return nullptr;
        offset = seconds;
        writtenMs -= qint64(seconds) * 1000;
    }

    qint64 elapsedMs = 0, travelMs = 0;
    MoveRecord::Source source;
    rundata::MoveKind kind;
    MoveRecord::Outcome outcome;
    quint32 po[3];
    quint8 side, flag;
    quint32 alarm = 0, motion = 0, step = 0;
    if (!readMilliseconds(f[1], &elapsedMs) || !readWord(f[2], kSources, sourceWord, &source) ||
        !readWord(f[3], kKinds, commandWord, &kind) || !readCount(f[4], 255, &po[0]) ||
        !readCount(f[5], 255, &po[1]) || !readCount(f[6], 255, &po[2]) || !readByteChar(f[7], &side) ||
        !readByteChar(f[8], &flag) || !readWord(f[10], kOutcomes, outcomeWord, &outcome))
        return nullptr;
    // A travel time for a completed move and for no other.
    if (outcome == MoveRecord::Outcome::Done) {
        if (!readMilliseconds(f[9], &travelMs) || travelMs < 0)
            return nullptr;
        if (travelMs > longestTravelMs()) {
            m_reason = kTravelBeyond.arg(QString::fromLatin1(f[9].begin, f[9].end - f[9].begin))
                           .arg(*std::max_element(std::begin(DEF_TimeOut), std::end(DEF_TimeOut)) / 1000);
            return nullptr;
        }
    } else if (!f[9].empty()) {
        return nullptr;
    }
    if (!f[11].empty() && !readCount(f[11], 0x7fffffff, &alarm))
        return nullptr;
    if (m_columns >= kColumnsWithMotion && !(f[12].empty() && f[13].empty())) {
        // Both or neither, and only for a motion.
        if (kind != rundata::MoveKind::Motion || !readCount(f[12], kMaxMotion, &motion) || motion == 0 ||
            !readCount(f[13], kMaxStep, &step) || step == 0)
            return nullptr;
    }

    const quint64 key = quint64(kind) | quint64(po[0]) << 2 | quint64(po[1]) << 10 | quint64(po[2]) << 18 |
                        quint64(side) << 26 | quint64(flag) << 34 | quint64(motion) << 42 |
                        quint64(step) << 50;
    auto it = m_movements.find(key);
    if (it == m_movements.end()) {
        // Named by the same functions that name a move when it is sent.
        MoveRecord m;
        m.kind = kind;
        m.motion = qint32(motion);
        m.step = qint32(step);
        const char code[5] = {char(po[0]), char(po[1]), char(po[2]), char(side), char(flag)};
        const manual::MoveCommand cmd = kind == rundata::MoveKind::Origin1 ? manual::origin1Move()
                                        : kind == rundata::MoveKind::Balance
                                            ? manual::balanceMove()
                                            : manual::motionMove(QByteArray(code, 5), {});
        m.name = manual::moveName(cmd);
        for (int i = 0; i < 3; ++i)
            m.boxes[i] = QString::number(po[i]);
        m.boxes[3] = QChar(char16_t(side));
        m.boxes[4] = QChar(char16_t(flag));
        it = m_movements.insert(key, m);
    }
    // The movement's own record takes this line's times and outcome: no text is copied.
    MoveRecord *r = &it.value();
    r->source = source;
    r->outcome = outcome;
    r->writtenMs = writtenMs;
    m_elapsedMs = elapsedMs;
    if (offset)
        m_summary.utcOffsetSeconds = offset;
    else
        m_summary.wallClock = true;
    r->travelSeconds = double(travelMs) / 1000.0;
    r->alarmCode = qint32(alarm);
    return r;
}

bool MoveFileReader::finish(const Sink &) {
    if (m_refused)
        return false;
    if (!m_anyBytes)
        return refuse(kEmpty);
    if (m_header) {
        // Only a header, without its line end: a file just begun.
        QByteArray line = m_line;
        m_line.clear();
        m_header = false;
        if (line.endsWith('\r'))
            line.chop(1);
        return readHeader(line);
    }
    const bool cut = !m_line.isEmpty() || m_overlong;
    if (cut) {
        unreadable(m_lineNumber, m_nextLineNumber);
        m_line.clear();
        m_overlong = false;
    }
    if (!m_summary.runs.empty())
        m_summary.runs.back().lastLine = cut ? m_nextLineNumber : m_nextLineNumber - 1;
    return true;
}

namespace {
bool readWith(const QString &path, MoveFileReader &reader, const MoveFileReader::Sink &sink,
              MoveFileSummary *out) {
    MoveFileSummary refused;
    auto fail = [&](const QString &what) {
        refused.error = what.arg(path);
        if (out)
            *out = refused;
        return false;
    };
    QFile file(path);
    if (!file.exists())
        return fail(kMissing);
    if (!file.open(QIODevice::ReadOnly))
        return fail(kCannotOpen);
    // Earlier lines are read again from the file itself, a block at a time, only when a line may
    // repeat one of them.
    QFile again(path);
    QByteArray block;
    qint64 blockStart = 0;
    reader.setLineSource([&](qint64 offset, qsizetype size) -> const char * {
        if (offset < blockStart || offset + size > blockStart + block.size()) {
            if (!again.isOpen() && !again.open(QIODevice::ReadOnly))
                return nullptr;
            block.resize(kMoveFileBlock);
            const qint64 n = again.seek(offset) ? again.read(block.data(), kMoveFileBlock) : -1;
            block.resize(std::max<qint64>(0, n));
            blockStart = offset;
            if (n < size)
                return nullptr;
        }
        return block.constData() + (offset - blockStart);
    });
    QByteArray chunk(kMoveFileBlock, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const qint64 n = file.read(chunk.data(), kMoveFileBlock);
        if (n < 0)
            return fail(kCannotRead);
        if (n == 0)
            break;
        if (!reader.feed(chunk.constData(), n, sink)) {
            ok = false;
            break;
        }
    }
    if (ok)
        ok = reader.finish(sink);
    reader.setLineSource({}); // it reads through this function's file
    if (out)
        *out = reader.summary();
    return ok;
}
} // namespace

bool readMoveFile(const QString &path, const std::function<void(const MoveRecord &)> &sink,
                  MoveFileSummary *out) {
    MoveFileReader reader(path);
    return readWith(path, reader, sink, out);
}

bool readMoveFileRuns(const QString &path,
                      const std::function<void(const MoveRecord &, std::size_t)> &runSink,
                      MoveFileSummary *out) {
    MoveFileReader reader(path);
    return readWith(
        path, reader, [&reader, &runSink](const MoveRecord &r) { runSink(r, reader.run()); }, out);
}

} // namespace rundata
