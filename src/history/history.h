// A device's history: every run record in a folder, one entry each (start, device number,
// operator, planned and elapsed time, how it ended, moves, verdict, the report beside it), newest first,
// with the records that cannot be read listed as such; and the trend table of one device's runs,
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
    QString error; // why it cannot be read
    qint64 startedMs = 0;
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

// One record read from its bytes; a record that is not JSON, or JSON that is not a run record,
// is an entry that says so.
RunEntry readEntry(const QString &path, const QByteArray &bytes);
// Every "*.json" in dir, newest start first; unreadable ones after them, by name.
std::vector<RunEntry> scanFolder(const QString &dir);
// The entries of one device number (all of them for an empty one); unreadable entries are kept,
// since they may be of any device.
std::vector<RunEntry> ofDevice(const std::vector<RunEntry> &entries, const QString &deviceId);

// The list's columns and one entry's cells: "2026-12-16 07:09" (local time), the device number,
// the operator, "72시간 / 72시간" planned and elapsed (or "- / 3시간 12분" without a plan), how it ended,
// moves, verdict, the report; an unreadable entry shows its file name and why.
QStringList columnTitles();
QStringList cells(const RunEntry &e);
// The same as one line for a terminal, cells separated by two blanks.
QString line(const RunEntry &e);

// The readable runs among entries, oldest first.
std::vector<const RunEntry *> runsByDate(const std::vector<RunEntry> &entries);
// Every row's name in the readable runs, oldest run first, each once in the order first met.
QStringList rowNames(const std::vector<RunEntry> &entries);

// One run's figures of one row, for the trend plot.
struct TrendPoint {
    qint64 startedMs = 0;
    QString log;
    RowPoint row;
};
// The row's figures in every readable run that has it, oldest first.
std::vector<TrendPoint> trendOf(const std::vector<RunEntry> &entries, const QString &row);

// The trend table: one line a row of a readable run, oldest run first, columns
// started, log, device_id, row, median_s, p99_s, median_max_s, p99_max_s, in the move file's
// quoting.
QByteArray trendCsv(const std::vector<RunEntry> &entries);

} // namespace history
