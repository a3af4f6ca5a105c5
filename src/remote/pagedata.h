// What the status page reads, as bytes: the run's state, the statistics rows and the journal
// lines as JSON, and the travel-time plot as SVG. Pure logic: values in, bytes out.
#pragma once

#include "func/runsnapshot.h"
#include "run/runstate.h"
#include "rundata/movestats.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace remote {

// What the page shows besides the window's snapshot, read from the run.
struct PageFacts {
    qint64 elapsedSeconds = -1;           // the running test's time less its pauses; -1 when none runs
    quint64 moves = 0;                    // every finished move
    quint64 alarms = 0;                   // alarm lines in the status list
    std::map<qint32, quint64> alarmCodes; // the alarm lines by their code
    QString lastAlarm;                    // the last alarm line with the line before it (its time and state)
    QStringList outages;                  // the reconnection lines, oldest first
    quint64 outageCount = 0;              // the port's device went away (lost lines)
    double outageSeconds = 0;             // the outages' lengths as the lines saying it was back give them
    bool testEnded = false;               // a test ran and none runs now
    QString deviceId;                     // the device number typed for the report; empty when none
    QString operatorName;                 // who runs the test; empty while no part of the program knows
    double plannedSeconds = -1;           // the running test's planned length; -1 when none is planned
    QString verdict = QStringLiteral("none"); // "pass", "fail" or "none"
    QString verdictText;              // the verdict as the window says it, with why; empty without criteria
    run::RunState::Liveness liveness; // the controller's last reply, the last completed move
    bool haveMoves = false, haveLog = false, haveReport = false, haveReportJson = false; // which files exist
    // Lines the log and the move file could not take when they came (a full disk).
    rundata::LinesNotWritten logLinesNotWritten, moveLinesNotWritten;
};

// The page's facts of a run (the files' flags left unset); counterMs the clock its test times are
// counted by.
PageFacts pageFacts(const run::RunState &run, qint64 counterMs);

// The phase of the snapshot and facts as a word: run, rest, paused, ended or none.
QString phaseWord(const RunSnapshot &s, const PageFacts &f);

QByteArray statusJson(const RunSnapshot &s, const PageFacts &f);

// The judged rows of a run of `moves` moves, each as the run record writes it (the page shows
// each reason's text), and beside them each row's forecast as the window shows it:
// {"moves": n, "rows": [...], "forecasts": [{"text": …, "slope": …}, …]}.
QByteArray rowsJson(const run::Judged &judged, quint64 moves);

// The last lines of one journal list, each numbered from 1 in the order it came.
class RecentLines {
public:
    explicit RecentLines(std::size_t keep) : m_keep(keep) {}
    void add(const QString &line);
    // The number of the last line added (0 before the first).
    quint64 last() const { return m_last; }
    // The newest lines (at most max) numbered above since, oldest first.
    std::vector<std::pair<quint64, QString>> after(quint64 since, std::size_t max) const;

private:
    std::size_t m_keep;
    std::deque<QString> m_lines;
    quint64 m_last = 0;
};

// {"list": name, "last": n, "lines": [{"n": …, "text": …}, …]}.
QByteArray journalJson(const QString &list, const RecentLines &lines, quint64 since, std::size_t max);

// Appends v with one decimal, as QByteArray::number(v, 'f', 1) writes it for the coordinates of a
// plot (|v| below 1e15), at a fraction of its cost: a plot of many rows writes tens of thousands.
void appendFixed1(QByteArray &out, double v);

// Travel time against run time of every row with travel times, one colour a row, drawn as one
// vertical stroke for each pixel column that holds points (its lowest to highest time).
QByteArray plotSvg(const rundata::MoveTable &table, int width, int height);

} // namespace remote
