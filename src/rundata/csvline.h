// The move file beside the log: one comma-separated line a finished move, in UTF-8 with CR LF,
// for a spreadsheet to open. Pure logic: a record in, the bytes of its line out.
#pragma once

#include "rundata/moverecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace rundata {

// The first line of every move file, CR LF included. motion and step name a move of the motion
// table (empty for any other move); utc_offset is the offset of the time column from UTC when
// the line was written ("+09:00"), so that the file reads the same in any time zone. Files
// written before these columns existed end at alarm, or at step.
inline constexpr char kCsvHeader[] =
    "time,elapsed_s,source,command,po1,po2,po3,side,flag,travel_s,outcome,alarm,motion,step,utc_offset\r\n";

// "+09:00", "-03:30", "+00:00": an offset from UTC in seconds as the move file writes it.
QByteArray utcOffsetText(qint32 seconds);

// The zone a run's clock times are read in: a move file's own offset; for an older file without
// one (its times wall-clock times, kept as if UTC), this machine's zone at that wall-clock time;
// for a live run, this machine's zone.
struct ClockZone {
    std::optional<qint32> utcOffsetSeconds;
    bool wallClock = false;
};
// A time of the run (ms since the epoch, as the run's table counts it) as a date-time fixed at
// the offset it is printed in.
QDateTime clockTime(qint64 ms, const ClockZone &zone);
// "UTC+09:00": the zone every printed clock time carries.
QString zoneLabel(const QDateTime &t);

// The move file that goes with a log file: the same folder and base name, extension ".csv".
QString csvPathForLog(const QString &logPath);

// The words of the source, command and outcome columns.
const char *sourceWord(MoveRecord::Source s);
const char *commandWord(rundata::MoveKind k);
const char *outcomeWord(MoveRecord::Outcome o);

// A table for a spreadsheet: UTF-8 with a byte-order mark (so that the Korean names read right),
// the header line, then one line a row, each ended by CR LF. A field is quoted as in the move
// file: when it holds a comma, a quote or a line break, with its quotes doubled.
QByteArray csvTable(const QStringList &header, const QList<QStringList> &rows);

// Formats records as lines. The local date and time of a second is worked out once and kept,
// since moves come many a second and a time-zone lookup costs more than the rest of the line.
class CsvLineFormatter {
public:
    // time,elapsed_s,source,command,po1,po2,po3,side,flag,travel_s,outcome,alarm,motion,step,
    // utc_offset and CR LF.
    QByteArray line(const MoveRecord &r);

private:
    qint64 m_second = 0;
    bool m_haveSecond = false;
    QByteArray m_secondText; // "YYYY-MM-DD HH:MM:SS"
    QByteArray m_offsetText; // its offset from UTC, "+09:00"
};

} // namespace rundata
