/*
 * Packs journal lines into chunks of UTF-8 bytes with side arrays of end offsets and time stamps,
 * and turns them back into UTF-16 on request. append splits off a leading stamp with packStamp,
 * encodes the rest at the end of the last chunk and adds up its UTF-16 length; text reverses this
 * with formatStamp and a decoder. The running lengths let the offset functions jump to a chunk
 * first and then walk the lines inside it.
 */
#include "journalview/linestore.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <limits>

namespace journalview {

namespace {

// Lines a chunk holds. A full chunk gives back its spare capacity, so that at most the last
// chunk holds more memory than its lines need.
constexpr qsizetype kChunkLines = 4096;
constexpr quint32 kSecondsADay = 86400;

// Days since 2000-01-01 of a date of the proleptic Gregorian calendar, and back.
qint64 daysFromCivil(int y, int m, int d) {
    // The year is counted from March, so that the leap day falls at its end: January and February
    // belong to the year before. For 2000-01-01 y becomes 1999, doy 306 and doe 146037; with era 4
    // that is 730425 days, which the last line takes off to give 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return qint64(era) * 146097 + doe - 730425;
}

void civilFromDays(qint64 days, int *y, int *m, int *d) {
    days += 730425;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const int doe = int(days - era * 146097);
    // The leap days that doe holds are taken out before dividing by 365, so that yoe stays in
    // 0..399 up to the last day of the 400-year era.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int(yoe + era * 400) + (*m <= 2);
}

int daysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// UTF-16 units of UTF-8 bytes: one for every byte that starts a character, two for a character
// of four bytes.
qint64 utf16Units(const char *bytes, qsizetype n) {
    qint64 units = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = quint8(bytes[i]);
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

} // namespace

quint32 packStamp(QStringView text) {
    if (text.size() < kTimeStampLength)
        return 0;
    static const char kShape[] = "dddd-dd-dd dd:dd:dd ";
    int field[6] = {};
    int f = 0;
    for (qsizetype i = 0; i < kTimeStampLength; ++i) {
        const char16_t c = text[i].unicode();
        if (kShape[i] == 'd') {
            if (c < u'0' || c > u'9')
                return 0;
            field[f] = field[f] * 10 + (c - u'0');
        } else {
            if (c != char16_t(kShape[i]))
                return 0;
            ++f;
        }
    }
    const int year = field[0], month = field[1], day = field[2];
    // The month is checked before daysInMonth uses it as an array index. Years before 2000 would
    // give a negative day number, which the unsigned packing cannot hold.
    if (year < 2000 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        field[3] > 23 || field[4] > 59 || field[5] > 59)
        return 0;
    // The 1 added keeps midnight of 2000-01-01 apart from 0, which means no stamp. A day later at
    // 00:00:05 packs to 86406.
    const quint64 packed = quint64(daysFromCivil(year, month, day)) * kSecondsADay +
                           quint64(field[3] * 3600 + field[4] * 60 + field[5]) + 1;
    // A date too late for 32 bits also counts as no stamp, and append then keeps the characters as
    // ordinary text.
    return packed <= std::numeric_limits<quint32>::max() ? quint32(packed) : 0;
}

// packed must be a nonzero result of packStamp: 0 would wrap round at the subtraction. Writes
// exactly kTimeStampLength units and no terminator.
void formatStamp(quint32 packed, char16_t out[kTimeStampLength]) {
    const quint32 value = packed - 1;
    int y = 0, m = 0, d = 0;
    civilFromDays(value / kSecondsADay, &y, &m, &d);
    const quint32 sod = value % kSecondsADay;
    const int fields[6] = {y, m, d, int(sod / 3600), int(sod / 60 % 60), int(sod % 60)};
    static const char kSeparators[6] = {'-', '-', ' ', ':', ':', ' '};
    char16_t *p = out;
    for (int f = 0; f < 6; ++f) {
        int v = fields[f];
        const int digits = f == 0 ? 4 : 2;
        for (int i = digits - 1; i >= 0; --i) {
            p[i] = char16_t(u'0' + v % 10);
            v /= 10;
        }
        p += digits;
        *p++ = char16_t(kSeparators[f]);
    }
}

void LineStore::append(QStringView line) {
    const quint32 stamp = packStamp(line);
    const QStringView rest = stamp ? line.mid(kTimeStampLength) : line;
    // One UTF-16 unit takes at most three bytes of UTF-8 (a surrogate pair takes four for its two
    // units), so the encoder cannot run past this room.
    const qsizetype most = rest.size() * 3;
    if (m_chunks.empty() || qsizetype(m_chunks.back().ends.size()) == kChunkLines ||
        quint64(m_chunks.back().bytes.size()) + quint64(most) > std::numeric_limits<quint32>::max()) {
        Chunk next;
        if (!m_chunks.empty()) {
            Chunk &full = m_chunks.back();
            full.bytes.shrink_to_fit();
            // Each line of the full chunk adds one for its '\n', the last included, since another
            // line follows it.
            next.unitsBefore = full.unitsBefore + full.units + qint64(full.ends.size());
            // The next chunk probably holds lines much like this one's.
            next.bytes.reserve(full.bytes.size() + full.bytes.size() / 8);
        }
        next.ends.reserve(kChunkLines);
        next.stamps.reserve(kChunkLines);
        m_chunks.push_back(std::move(next));
    }
    Chunk &c = m_chunks.back();
    const size_t start = c.bytes.size();
    c.bytes.resize(start + size_t(most));
    QStringEncoder encode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    char *end = encode.appendToBuffer(c.bytes.data() + start, rest);
    // Cuts off the room that encoding left unused; the chunk's size is then the end offset of this
    // line.
    c.bytes.resize(size_t(end - c.bytes.data()));
    c.ends.push_back(quint32(c.bytes.size()));
    c.stamps.push_back(stamp);
    c.units += (stamp ? kTimeStampLength : 0) +
               utf16Units(c.bytes.data() + start, qsizetype(c.bytes.size() - start));
    ++m_count;
}

void LineStore::clear() {
    // Swapping with an empty vector frees the memory, which clear() on the vector would keep as
    // capacity.
    std::vector<Chunk>().swap(m_chunks);
    m_count = 0;
}

const LineStore::Chunk &LineStore::chunkOf(qsizetype i, qsizetype *index) const {
    *index = i % kChunkLines;
    return m_chunks[size_t(i / kChunkLines)];
}

quint32 LineStore::startOf(const Chunk &c, qsizetype index) {
    return index == 0 ? 0 : c.ends[size_t(index) - 1];
}

qsizetype LineStore::unitsOf(const Chunk &c, qsizetype index) {
    const quint32 start = startOf(c, index);
    return (c.stamps[size_t(index)] ? kTimeStampLength : 0) +
           qsizetype(utf16Units(c.bytes.data() + start, qsizetype(c.ends[size_t(index)] - start)));
}

QString LineStore::line(qsizetype i) const {
    return text(i, i);
}

qsizetype LineStore::lineLength(qsizetype i) const {
    qsizetype index = 0;
    const Chunk &c = chunkOf(i, &index);
    return unitsOf(c, index);
}

qint64 LineStore::characterCount() const {
    if (m_chunks.empty())
        return 0;
    const Chunk &last = m_chunks.back();
    // A '\n' stands between lines but not after the last: "ab" and "c" give 3 + 2 - 1 = 4.
    return last.unitsBefore + last.units + qint64(last.ends.size()) - 1;
}

qint64 LineStore::lineStart(qsizetype i) const {
    qsizetype index = 0;
    const Chunk &c = chunkOf(i, &index);
    qint64 at = c.unitsBefore;
    for (qsizetype k = 0; k < index; ++k)
        at += unitsOf(c, k) + 1;
    return at;
}

qsizetype LineStore::lineAt(qint64 offset) const {
    if (m_count == 0)
        return -1;
    offset = std::clamp<qint64>(offset, 0, characterCount());
    // Finds the first chunk that starts after offset; the one before it holds the offset. The
    // first chunk starts at 0 and offset is at least 0, so there is one before.
    const auto after = std::upper_bound(m_chunks.begin(), m_chunks.end(), offset,
                                        [](qint64 o, const Chunk &c) { return o < c.unitsBefore; });
    const Chunk &c = *(after - 1);
    const qsizetype chunkIndex = qsizetype(after - m_chunks.begin()) - 1;
    qint64 at = c.unitsBefore;
    const qsizetype lines = qsizetype(c.ends.size());
    for (qsizetype k = 0; k < lines; ++k) {
        at += unitsOf(c, k) + 1;
        if (offset < at)
            return chunkIndex * kChunkLines + k;
    }
    return m_count - 1;
}

QString LineStore::text(qsizetype first, qsizetype last) const {
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, m_count - 1);
    if (first > last)
        return QString();
    // Room for the most the lines can decode to; cut to size at the end.
    qsizetype room = 0;
    // UTF-8 needs at least as many bytes as the text has UTF-16 units, so the byte count bounds
    // the decoded length.
    for (qsizetype i = first; i <= last; ++i) {
        qsizetype index = 0;
        const Chunk &c = chunkOf(i, &index);
        const quint32 start = startOf(c, index);
        room +=
            (c.stamps[size_t(index)] ? kTimeStampLength : 0) + qsizetype(c.ends[size_t(index)] - start) + 1;
    }
    QString out(room, Qt::Uninitialized);
    QChar *p = out.data();
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    for (qsizetype i = first; i <= last; ++i) {
        qsizetype index = 0;
        const Chunk &c = chunkOf(i, &index);
        if (i != first)
            *p++ = QLatin1Char('\n');
        if (const quint32 stamp = c.stamps[size_t(index)]) {
            formatStamp(stamp, reinterpret_cast<char16_t *>(p));
            p += kTimeStampLength;
        }
        const quint32 start = startOf(c, index);
        p = decode.appendToBuffer(
            p, QByteArrayView(c.bytes.data() + start, qsizetype(c.ends[size_t(index)] - start)));
    }
    out.truncate(qsizetype(p - out.constData()));
    return out;
}

qint64 LineStore::byteSize() const {
    qint64 bytes = qint64(m_chunks.capacity() * sizeof(Chunk));
    for (const Chunk &c : m_chunks)
        bytes += qint64(c.bytes.capacity() + (c.ends.capacity() + c.stamps.capacity()) * sizeof(quint32));
    return bytes;
}

} // namespace journalview
