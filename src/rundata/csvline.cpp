/*
 * Turns finished moves and general tables into comma-separated bytes, and works out the clock
 * times and zone labels of a run. CsvLineFormatter::line builds a row from the word functions and
 * the append helpers, while csvTable passes every field through the same quoting. Only the
 * formatter keeps state, the text of the last second it saw, so everything else can be called in
 * any order. The formatter writes no header: its caller has to put kCsvHeader first.
 */
#include "rundata/csvline.h"

#include "rundata/movestats.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace rundata {

QString csvPathForLog(const QString &logPath) {
    const qsizetype slash =
        std::max(logPath.lastIndexOf(QLatin1Char('/')), logPath.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = logPath.lastIndexOf(QLatin1Char('.'));
    // With no separator slash is -1, so a dot anywhere counts. A dot in a folder name does not:
    // "logs.d/run" becomes "logs.d/run.csv".
    const QString base = dot > slash ? logPath.left(dot) : logPath;
    return base + QStringLiteral(".csv");
}

// The move file reader matches fields against the results of these three word functions, so
// changing a word makes lines already written unreadable.
const char *sourceWord(MoveRecord::Source s) {
    switch (s) {
    case MoveRecord::Source::Manual:
        return "manual";
    case MoveRecord::Source::Self:
        return "self";
    case MoveRecord::Source::Repeat:
        return "repeat";
    }
    return "";
}

const char *commandWord(rundata::MoveKind k) {
    switch (k) {
    case rundata::MoveKind::Origin1:
        return "origin1";
    case rundata::MoveKind::Origin2:
        return "origin2";
    case rundata::MoveKind::Balance:
        return "balance";
    case rundata::MoveKind::Motion:
        return "motion";
    }
    return "";
}

const char *outcomeWord(MoveRecord::Outcome o) {
    switch (o) {
    case MoveRecord::Outcome::Done:
        return "done";
    case MoveRecord::Outcome::Timeout:
        return "timeout";
    case MoveRecord::Outcome::Alarm:
        return "alarm";
    case MoveRecord::Outcome::NotSent:
        return "notsent";
    case MoveRecord::Outcome::Aborted:
        return "aborted";
    }
    return "";
}

namespace {
// A field as a spreadsheet reads it back: quoted, with its quotes doubled, when it holds a
// comma, a quote or a line break (a side or flag byte can be any character the frame carries).
void appendField(QByteArray &out, const QString &text) {
    const QByteArray bytes = text.toUtf8();
    // Searching the UTF-8 bytes is enough, as no byte of a multi-byte character equals an ASCII
    // one. A field of one quote comes out as four quotes.
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\r') || bytes.contains('\n')) {
        QByteArray quoted = bytes;
        quoted.replace("\"", "\"\"");
        out += '"' + quoted + '"';
    } else {
        out += bytes;
    }
}

void appendLine(QByteArray &out, const QStringList &fields) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        appendField(out, fields[i]);
    }
    out += "\r\n";
}

void appendMs(QByteArray &out, qint64 ms) {
    // Needs 0 to 999, and pads with zeros: 7 gives "007".
    char buf[4] = {char('0' + ms / 100), char('0' + ms / 10 % 10), char('0' + ms % 10), 0};
    out += buf;
}

// Seconds with three decimals from the whole milliseconds the statistics keep, so that the file
// and the live table round alike.
void appendSeconds(QByteArray &out, double seconds) {
    const qint64 ms = toMilliseconds(seconds);
    // The sign is written apart because whole seconds can lose it: -250 ms divides to 0 seconds,
    // yet must read "-0.250".
    if (ms < 0)
        out += '-';
    const qint64 a = ms < 0 ? -ms : ms;
    out += QByteArray::number(a / 1000);
    out += '.';
    appendMs(out, a % 1000);
}
} // namespace

QByteArray utcOffsetText(qint32 seconds) {
    // Seconds short of a full minute are dropped. For -12600 this is 210 minutes: 210 / 60 gives 3
    // hours and 210 % 60 leaves 30, so "-03:30".
    const qint32 minutes = (seconds < 0 ? -seconds : seconds) / 60;
    char buf[7] = {seconds < 0 ? '-' : '+',
                   char('0' + minutes / 600),
                   char('0' + minutes / 60 % 10),
                   ':',
                   char('0' + minutes % 60 / 10),
                   char('0' + minutes % 10),
                   0};
    return QByteArray(buf);
}

QDateTime clockTime(qint64 ms, const ClockZone &zone) {
    if (zone.utcOffsetSeconds)
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone(*zone.utcOffsetSeconds));
    QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    if (zone.wallClock) {
        // Here ms holds wall-clock digits counted as if UTC. Reading them in UTC recovers the
        // digits, and building a local time from them finds this machine's offset at that moment.
        const QDateTime wall = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
        local = QDateTime(wall.date(), wall.time());
    }
    // Fixing the offset keeps the instant and the printed digits, but later arithmetic on the
    // result no longer follows daylight-saving changes.
    return QDateTime::fromMSecsSinceEpoch(local.toMSecsSinceEpoch(), QTimeZone(local.offsetFromUtc()));
}

QString zoneLabel(const QDateTime &t) {
    return QStringLiteral("UTC") + QString::fromLatin1(utcOffsetText(t.offsetFromUtc()));
}

QByteArray csvTable(const QStringList &header, const QList<QStringList> &rows) {
    QByteArray out("\xEF\xBB\xBF");
    appendLine(out, header);
    for (const QStringList &row : rows)
        appendLine(out, row);
    return out;
}

// The order of the fields must match kCsvHeader and the column numbers MoveFileReader::readRecord
// uses.
QByteArray CsvLineFormatter::line(const MoveRecord &r) {
    // Whole seconds and milliseconds, rounded down also before 1970.
    qint64 second = r.writtenMs / 1000;
    qint64 ms = r.writtenMs % 1000;
    // Division rounds toward zero, so -1 ms gives second 0 and remainder -1; this turns it into
    // second -1 and 999 ms.
    if (ms < 0) {
        ms += 1000;
        --second;
    }
    // The flag is needed because m_second starts at 0, which is itself a valid second. The offset
    // is renewed with the text, so the two agree across a daylight-saving change.
    if (!m_haveSecond || second != m_second) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(second);
        m_secondText = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        m_offsetText = utcOffsetText(local.offsetFromUtc());
        m_second = second;
        m_haveSecond = true;
    }
    QByteArray out;
    out.reserve(128);
    out += m_secondText;
    out += '.';
    appendMs(out, ms);
    out += ',';
    appendSeconds(out, r.sinceStartSeconds);
    out += ',';
    out += sourceWord(r.source);
    out += ',';
    out += commandWord(r.kind);
    // The boxes fill the five columns po1 to flag; they are the only free text in the line, hence
    // the only fields that need quoting.
    for (const QString &box : r.boxes) {
        out += ',';
        appendField(out, box);
    }
    out += ',';
    // Left empty for any other outcome: the reader refuses a line with a travel time on a move
    // that was not completed.
    if (r.outcome == MoveRecord::Outcome::Done)
        appendSeconds(out, r.travelSeconds);
    out += ',';
    out += outcomeWord(r.outcome);
    out += ',';
    if (r.alarmCode != 0)
        out += QByteArray::number(r.alarmCode);
    out += ',';
    if (r.motion != 0)
        out += QByteArray::number(r.motion);
    out += ',';
    // Tests motion, not step, so that both columns are filled or both empty, as the reader
    // demands.
    if (r.motion != 0)
        out += QByteArray::number(r.step);
    out += ',';
    out += m_offsetText;
    out += "\r\n";
    return out;
}

} // namespace rundata
