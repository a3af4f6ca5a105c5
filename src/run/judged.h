// A table of moves judged by criteria, row by row, and the run's verdict: the one judge that the
// statistics window, the report, the run record and the status page read, and the one writer of
// a judged row as JSON (the run record's rows and the page's). Pure logic: values in, values out.
#pragma once

#include "forecast/forecast.h"
#include "run/criteria.h"
#include "rundata/movestats.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <optional>
#include <vector>

namespace run {

// One row of the statistics as the window, the record, the report and the page give it.
struct RowResult {
    QString name;
    quint64 count = 0, timeouts = 0, alarms = 0;
    rundata::RowFigures figures;
    RowJudgement judgement;
    // When the row's travel time reaches its limit, if it keeps drifting.
    forecast::Forecast forecast;
    // The table row's version it was judged at.
    quint64 version = ~quint64(0);
};

struct Judged {
    std::vector<RowResult> rows;
    Verdict verdict = Verdict::None;
    // The rows' forecasts are worked out again at most once forecast::kRefreshMs of run time: the
    // latest move's run time when they last were, and how many times they were (0: never).
    std::optional<double> forecastAt;
    quint64 forecastRound = 0;
    // The rows the criteria name that the table has not (never ran, or a name that matches no
    // row), by name: each fails the run.
    QStringList missing;
    // The same while more moves may still come to the table (a live test runs, or none has run
    // yet): rows not run yet, which leave the run without a verdict rather than fail it.
    QStringList notYetRun;
    // Whether the rows were judged as final or as still growing: a change judges them all again.
    Rows judgedAs = Rows::Final;
    // Rows that failed, in table order, then the missing ones.
    QStringList failing() const;
    // Rows with a limit that could not be judged, in table order.
    QStringList unjudged() const;
};

// The run's verdict as the window and the report say it, with the rows that make it so
// (verdictLine).
QString verdictLine(const Criteria &criteria, const Judged &judged);

// Every row of the table judged by the criteria (each by judgeRow), with its forecast, and the
// run's verdict.
Judged judgeTable(const rundata::MoveTable &table, const Criteria &criteria, Rows rows = Rows::Final);
// The same into judged, judging again only the rows that changed since it was last judged
// against this table, and the forecasts when due; start from an empty Judged when the criteria
// or the table changed.
void judgeTable(const rundata::MoveTable &table, const Criteria &criteria, Judged &judged,
                Rows rows = Rows::Final);

// A row's moves by how each ended; aborted is what no other outcome took.
struct RowOutcomes {
    quint64 done = 0, timeouts = 0, alarms = 0, notSent = 0, aborted = 0;
};
RowOutcomes outcomesOf(const rundata::MoveRow &row);

// A number as the JSON of the record and the page write it, rounded to decimals (seconds to three,
// percentages to one); null for none. A median as the table shows it: to the half millisecond
// where it falls on one.
QJsonValue jsonNumber(double v, int decimals);
QJsonValue optionalJsonNumber(const std::optional<double> &v, int decimals);
QJsonValue travelJson(double seconds);
// A row's reasons for a quality system: [{"key", "limit", "value", "text"}], limit and value
// null where there is none.
QJsonArray reasonsJson(const std::vector<Reason> &reasons);
// One judged row, as the run record and the status page write it: name, count, done, min_s,
// median_s, p99_s, max_s, mean_s, stdev_s (null without a completed move), timeouts, alarms,
// drift_pct (null without a drift), verdict, verdict_text (rowVerdictText), reasons (reasonsJson),
// unjudged (the limits not judged, as reasonsJson) and the forecast's fields.
QJsonObject rowJson(const RowResult &r);

} // namespace run
