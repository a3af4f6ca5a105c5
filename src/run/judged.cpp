#include "run/judged.h"

#include <QJsonArray>

#include <cmath>

namespace report {

QStringList Judged::failing() const {
    QStringList names;
    for (const RowResult &r : rows) {
        if (r.judgement.verdict == Verdict::Fail)
            names << r.name;
    }
    return names;
}

void judgeTable(const stats::MoveTable &table, const Criteria &criteria, Judged &judged) {
    judged.rows.resize(std::size_t(table.rowCount()));
    std::vector<RowJudgement> judgements;
    judgements.reserve(judged.rows.size());
    for (int i = 0; i < table.rowCount(); ++i) {
        const stats::MoveRow &row = table.row(i);
        RowResult &r = judged.rows[std::size_t(i)];
        if (r.version != row.version) {
            r.name = row.name;
            r.count = row.count;
            r.timeouts = row.timeouts;
            r.alarms = row.alarms;
            r.figures = table.figures(i);
            r.judgement = judgeRow(criteria.limitsFor(row.name), r.figures, row.timeouts, row.alarms);
            r.version = row.version;
        }
        judgements.push_back(r.judgement);
    }
    judged.verdict = runVerdict(criteria, judgements);
}

Judged judgeTable(const stats::MoveTable &table, const Criteria &criteria) {
    Judged j;
    judgeTable(table, criteria, j);
    return j;
}

RowOutcomes outcomesOf(const stats::MoveRow &row) {
    RowOutcomes o;
    o.done = row.travel.size();
    o.timeouts = row.timeouts;
    o.alarms = row.alarms;
    o.notSent = row.notSent;
    o.aborted = row.count - o.done - o.timeouts - o.alarms - o.notSent;
    return o;
}

QJsonValue jsonNumber(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

QJsonObject rowJson(const RowResult &r) {
    const stats::Summary &t = r.figures.travel;
    const bool any = t.count > 0;
    const auto figure = [any](double v) { return any ? jsonNumber(v, 3) : QJsonValue(QJsonValue::Null); };
    return QJsonObject{{QStringLiteral("name"), r.name},
                       {QStringLiteral("count"), double(r.count)},
                       {QStringLiteral("done"), double(t.count)},
                       {QStringLiteral("min_s"), figure(t.min)},
                       {QStringLiteral("median_s"), figure(t.median)},
                       {QStringLiteral("p99_s"), figure(t.p99)},
                       {QStringLiteral("max_s"), figure(t.max)},
                       {QStringLiteral("mean_s"), figure(t.mean)},
                       {QStringLiteral("stdev_s"), figure(t.stddev)},
                       {QStringLiteral("timeouts"), double(r.timeouts)},
                       {QStringLiteral("alarms"), double(r.alarms)},
                       {QStringLiteral("drift_pct"),
                        r.figures.drift ? jsonNumber(*r.figures.drift, 1) : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("verdict"), QLatin1String(verdictWord(r.judgement.verdict))},
                       {QStringLiteral("reasons"), QJsonArray::fromStringList(r.judgement.reasons)}};
}

} // namespace report
