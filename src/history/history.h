// A device's history: every run record in a folder, one entry each (start, device number,
// operator, planned and elapsed time, how it ended, moves, verdict, the report beside it), newest first,
// with the records that cannot be used listed as such, each with why (not JSON, not a run record,
// a format newer than this program reads, a second record of a run already listed); and the trend
// table of one device's runs,
// each row's median and p99 per run against the run's date, with the limits, as CSV.
// Pure logic: bytes and paths in, values and texts out.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace history {

// One row of a run as the record gives it.
struct RowPoint {
    QString name;
    std::optional<double> medianS, p99S;
    std::optional<double> medianMaxS, p99MaxS;
};

struct RunEntry {
    QString path; // the record
    bool readable = false;
    QString error;          // why it cannot be used
    bool duplicate = false; // a readable record of a run another record already lists
    qint64 startedMs = 0;
    // The offset from UTC its times were written in; none for wall-clock times of an unknown zone.
    std::optional<qint32> utcOffsetS;
    QString deviceId;
    QString operatorName;
    QString log;
    std::optional<qint64> plannedS;
    qint64 elapsedS = 0;
    QString endedBy;   // how its last test ended ("duration", "button", …), empty without a test
    QString endedText; // the same as the report says it ("정지 버튼으로 종료")
    quint64 moves = 0;
    QString verdict; // "pass", "fail", "none"
    QString report;  // the PDF beside the record, empty when there is none
    std::vector<RowPoint> rows;
};

// One record read from its bytes; a record that is not JSON, JSON that is not a run record, a
// record of a newer format, or one whose rows or start cannot be read, is an entry that says so.
RunEntry readEntry(const QString &path, const QByteArray &bytes);
// Every "*.json" in dir, newest start first; the ones that cannot be used after them, by name. A
// run is listed once, by its log and start: the record named after its log where there is one,
// else the first by name; any other record of it is listed as not used, naming the one kept.
std::vector<RunEntry> scanFolder(const QString &dir);
// Every entry that cannot be used, one line each for a terminal: "path: why".
QStringList unusedLines(const std::vector<RunEntry> &entries);
// The entries of one device number (all of them for an empty one); unreadable entries are kept,
// since they may be of any device.
std::vector<RunEntry> ofDevice(const std::vector<RunEntry> &entries, const QString &deviceId);

// The list's columns and one entry's cells: "2026-12-16 07:09 +09:00" (in the record's own offset),
// the device number,
// the operator, "72시간 / 72시간" planned and elapsed (or "- / 3시간 12분" without a plan), how it ended,
// moves, verdict, the report; an unreadable entry shows its file name and why.
QStringList columnTitles();
QStringList cells(const RunEntry &e);
// The same as one line for a terminal, cells separated by two blanks.
QString line(const RunEntry &e);

// The readable runs among entries, oldest first.
std::vector<const RunEntry *> runsByDate(const std::vector<RunEntry> &entries);
std::vector<const RunEntry *> runsByDate(std::vector<const RunEntry *> entries);
// Every row's name in the readable runs, oldest run first, each once in the order first met.
QStringList rowNames(const std::vector<RunEntry> &entries);
QStringList rowNames(const std::vector<const RunEntry *> &entries);

// One run's figures of one row, for the trend plot.
struct TrendPoint {
    qint64 startedMs = 0;
    QString log;
    RowPoint row;
};
// The row's figures in every readable run that has it, oldest first.
std::vector<TrendPoint> trendOf(const std::vector<RunEntry> &entries, const QString &row);
std::vector<TrendPoint> trendOf(const std::vector<const RunEntry *> &entries, const QString &row);

// The trend table: one line a row of a readable run, oldest run first, columns
// started (ISO 8601 with the record's offset, "2026-12-16T07:09:07+09:00"), log, device_id, row,
// median_s, p99_s, median_max_s, p99_max_s, in the move file's quoting.
QByteArray trendCsv(const std::vector<RunEntry> &entries);

} // namespace history
