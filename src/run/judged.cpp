/*
 * Turns a table of moves into judged rows, a verdict for the run and the JSON of a row. The
 * in-place judgeTable works on a Judged that its caller keeps between calls: it judges again the
 * rows whose version moved, compares the row names with the criteria, takes the run's verdict, and
 * last renews the forecasts when they are due. A result sits at the same index as its table row,
 * which ties a kept Judged to one table. The JSON functions format finished results and judge
 * nothing themselves.
 */
#include "run/judged.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace run {

QStringList Judged::failing() const {
    QStringList names;
    for (const RowResult &r : rows) {
        if (r.judgement.verdict == Verdict::Fail)
            names << r.name;
    }
    return names + missing;
}

QStringList Judged::unjudged() const {
    QStringList names;
    for (const RowResult &r : rows) {
        if (!r.judgement.unjudged.empty())
            names << r.name;
    }
    return names;
}

QString verdictLine(const Criteria &criteria, const Judged &judged) {
    return verdictLine(criteria, judged.verdict, judged.missing, judged.unjudged(), judged.notYetRun);
}

void judgeTable(const rundata::MoveTable &table, const Criteria &criteria, Judged &judged, Rows rows) {
    // A row short of its moves_min is judged otherwise once the rows are final.
    if (judged.judgedAs != rows) {
        // The all-ones version is the one a new RowResult starts with. Setting it back makes the
        // version test below fail for the row, so it is judged again although its moves did not
        // change.
        for (RowResult &r : judged.rows)
            r.version = ~quint64(0);
        judged.judgedAs = rows;
    }
    judged.rows.resize(std::size_t(table.rowCount()));
    std::vector<RowJudgement> judgements;
    judgements.reserve(judged.rows.size());
    for (int i = 0; i < table.rowCount(); ++i) {
        const rundata::MoveRow &row = table.row(i);
        RowResult &r = judged.rows[std::size_t(i)];
        // The version tells of changes to the row alone. Changed criteria do not move it, so with
        // a kept Judged they would leave the old judgement standing.
        if (r.version != row.version) {
            r.name = row.name;
            r.count = row.count;
            r.timeouts = row.timeouts;
            r.alarms = row.alarms;
            r.figures = table.figures(i);
            const Limits limits = criteria.limitsFor(row.name);
            r.judgement = judgeRow(limits, r.figures, row.timeouts, row.alarms, rows);
            r.version = row.version;
        }
        // Rows that were skipped go in too: the run's verdict needs the judgement of every row,
        // not just of those judged on this pass.
        judgements.push_back(r.judgement);
    }
    QSet<QString> names;
    for (const RowResult &r : judged.rows)
        names.insert(r.name);
    judged.missing.clear();
    judged.notYetRun.clear();
    // Both lists are cleared and one is filled, so when a growing table becomes final the absent
    // names move from notYetRun to missing, and the run can fail on them.
    QStringList &absent = rows == Rows::Final ? judged.missing : judged.notYetRun;
    for (const auto &[name, limits] : criteria.moves) {
        if (!names.contains(name))
            absent << name;
    }
    judged.verdict = runVerdict(criteria, judgements, judged.missing, judged.notYetRun);

    // The forecasts look at every point of a row: worked out again only once the run has gone on
    // a while since.
    double latest = 0.0;
    for (int i = 0; i < table.rowCount(); ++i) {
        if (!table.row(i).at.empty())
            latest = std::max(latest, double(table.row(i).at.back()));
    }
    constexpr double kForecastEveryS = double(forecast::kRefreshMs) / 1000.0;
    // The verdict is already set here, so leaving early holds back the forecasts alone. The first
    // call has no forecastAt and goes on. With an interval of 5 s and a last forecast at 100 s, a
    // latest move at 104.9 s returns and one at 105 s goes on.
    if (judged.forecastAt && latest < *judged.forecastAt + kForecastEveryS)
        return;
    judged.forecastAt = latest;
    ++judged.forecastRound;
    forecast::Workspace ws;
    for (int i = 0; i < table.rowCount(); ++i) {
        const rundata::MoveRow &row = table.row(i);
        const Limits limits = criteria.limitsFor(row.name);
        judged.rows[std::size_t(i)].forecast = forecast::forecastRow(
            row.at.data(), row.travel.data(), row.travel.size(),
            forecast::TravelLimits{limits.medianMaxS, limits.p99MaxS}, table.originMs(), ws, table.zone());
    }
}

Judged judgeTable(const rundata::MoveTable &table, const Criteria &criteria, Rows rows) {
    Judged j;
    judgeTable(table, criteria, j, rows);
    return j;
}

RowOutcomes outcomesOf(const rundata::MoveRow &row) {
    RowOutcomes o;
    o.done = row.travel.size();
    o.timeouts = row.timeouts;
    o.alarms = row.alarms;
    o.notSent = row.notSent;
    // The subtraction is unsigned, so the four outcomes together must not exceed count. With count
    // 100, 90 done, 4 time-outs, 1 alarm and 2 not sent, 3 are left as aborted.
    o.aborted = row.count - o.done - o.timeouts - o.alarms - o.notSent;
    return o;
}

QJsonValue jsonNumber(double v, int decimals) {
    // For 1.6104 and 3 decimals the scale is 1000: 1610.4 rounds to 1610 and gives 1.61. Halves
    // round away from zero.
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

QJsonValue optionalJsonNumber(const std::optional<double> &v, int decimals) {
    return v ? jsonNumber(*v, decimals) : QJsonValue(QJsonValue::Null);
}

QJsonValue travelJson(double seconds) {
    // Going through the table's own text keeps the two equal; three decimals would lose the half
    // millisecond of a median such as 1.2345.
    return rundata::travelText(seconds).toDouble();
}

QJsonArray reasonsJson(const std::vector<Reason> &reasons) {
    // Left unrounded, so that a value just over its limit does not come out equal to it.
    const auto exact = [](const std::optional<double> &v) { return v ? QJsonValue(*v) : QJsonValue(); };
    QJsonArray out;
    for (const Reason &r : reasons)
        out.append(QJsonObject{{QStringLiteral("key"), r.key},
                               {QStringLiteral("limit"), exact(r.limit)},
                               {QStringLiteral("value"), exact(r.value)},
                               {QStringLiteral("text"), r.text}});
    return out;
}

QJsonObject rowJson(const RowResult &r) {
    const rundata::Summary &t = r.figures.travel;
    // Without a completed move the figures become null, since a 0 would read as a measured time.
    const bool any = t.count > 0;
    const auto figure = [any](double v) { return any ? jsonNumber(v, 3) : QJsonValue(QJsonValue::Null); };
    QJsonObject row{{QStringLiteral("name"), r.name},
                    {QStringLiteral("count"), double(r.count)},
                    {QStringLiteral("done"), double(t.count)},
                    {QStringLiteral("min_s"), figure(t.min)},
                    {QStringLiteral("median_s"), any ? travelJson(t.median) : QJsonValue(QJsonValue::Null)},
                    {QStringLiteral("p99_s"), figure(t.p99)},
                    {QStringLiteral("max_s"), figure(t.max)},
                    {QStringLiteral("mean_s"), figure(t.mean)},
                    {QStringLiteral("stdev_s"), figure(t.stddev)},
                    {QStringLiteral("timeouts"), double(r.timeouts)},
                    {QStringLiteral("alarms"), double(r.alarms)},
                    {QStringLiteral("drift_pct"), optionalJsonNumber(r.figures.drift, 1)},
                    {QStringLiteral("verdict"), QLatin1String(verdictWord(r.judgement.verdict))},
                    {QStringLiteral("verdict_text"), rowVerdictText(r.judgement)},
                    {QStringLiteral("reasons"), reasonsJson(r.judgement.reasons)},
                    {QStringLiteral("unjudged"), reasonsJson(r.judgement.unjudged)}};
    forecast::insertForecastFields(row, r.forecast);
    return row;
}

} // namespace run
