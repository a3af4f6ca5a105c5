// A table of moves judged by criteria, row by row, and the run's verdict: the one judge that the
// statistics window, the report, the run record and the status page read, and the one writer of
// a judged row as JSON (the run record's rows and the page's). Pure logic: values in, values out.
#pragma once

#include "run/criteria.h"
#include "stats/movestats.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <vector>

namespace report {

// One row of the statistics as the window, the record, the report and the page give it.
struct RowResult {
    QString name;
    quint64 count = 0, timeouts = 0, alarms = 0;
    stats::RowFigures figures;
    RowJudgement judgement;
    // The table row's version it was judged at.
    quint64 version = ~quint64(0);
};

struct Judged {
    std::vector<RowResult> rows;
    Verdict verdict = Verdict::None;
    // Rows that failed, in table order.
    QStringList failing() const;
};

// Every row of the table judged by the criteria (each by judgeRow), and the run's verdict.
Judged judgeTable(const stats::MoveTable &table, const Criteria &criteria);
// The same into judged, judging again only the rows that changed since it was last judged
// against this table; start from an empty Judged when the criteria or the table changed.
void judgeTable(const stats::MoveTable &table, const Criteria &criteria, Judged &judged);

// A row's moves by how each ended; aborted is what no other outcome took.
struct RowOutcomes {
    quint64 done = 0, timeouts = 0, alarms = 0, notSent = 0, aborted = 0;
};
RowOutcomes outcomesOf(const stats::MoveRow &row);

// A number as the JSON of the record and the page write it, rounded to decimals (seconds to three,
// percentages to one).
QJsonValue jsonNumber(double v, int decimals);
// One judged row: name, count, done, min_s, median_s, p99_s, max_s, mean_s, stdev_s (null without
// a completed move), timeouts, alarms, drift_pct (null without a drift), verdict, reasons.
QJsonObject rowJson(const RowResult &r);

} // namespace report
