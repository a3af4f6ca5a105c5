#include "remote/scrape.h"

#include "plan/planrules.h"
#include "remote/metrics.h"
#include "rundata/alarmline.h"
#include "rundata/csvline.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace remote {

using metrics::label;
using metrics::Type;
using plan::Phase;
using run::Verdict;

namespace {

QString verdictLabel(Verdict v) {
    return QString::fromLatin1(run::verdictWord(v));
}

// A family whose samples say which of words holds: 1 for it, 0 for the others.
void oneHot(metrics::Writer &w, const QByteArray &name, const char *label, const QString &help,
            std::initializer_list<QString> words, const QString &current) {
    w.family(name, Type::Gauge, help);
    for (const QString &word : words)
        w.sample(metrics::label(label, word), current == word ? 1 : 0);
}

// Lines the log and the move file could not take, per file, every file at 0 from the start so
// that the first failure is an increase.
void writeLinesNotWritten(metrics::Writer &w, const PageFacts &f) {
    const std::pair<rundata::LineFile, const rundata::LinesNotWritten *> files[] = {
        {rundata::LineFile::Log, &f.logLinesNotWritten}, {rundata::LineFile::Moves, &f.moveLinesNotWritten}};
    w.family("morvik_lines_not_written_total", Type::Counter,
             QStringLiteral("Lines the log or the move file could not take when they came (a full disk), "
                            "kept for later or lost."));
    for (const auto &[file, n] : files)
        w.sample(label("file", QLatin1String(rundata::lineFileWord(file))), double(n->failed));
    w.family("morvik_lines_lost_total", Type::Counter,
             QStringLiteral("Lines that will never be in the log or the move file (past the lines kept)."));
    for (const auto &[file, n] : files)
        w.sample(label("file", QLatin1String(rundata::lineFileWord(file))), double(n->lost));
    w.family("morvik_lines_waiting", Type::Gauge,
             QStringLiteral("Lines kept to be written to the log or the move file when there is room."));
    for (const auto &[file, n] : files)
        w.sample(label("file", QLatin1String(rundata::lineFileWord(file))), double(n->waiting));
}

} // namespace

const std::vector<double> &travelBuckets() {
    static const std::vector<double> bounds{0.1, 0.2, 0.3, 0.5, 0.75, 1, 1.5, 2, 3, 5, 10};
    return bounds;
}

void TravelCounts::update(const rundata::MoveTable &table) {
    // The times are kept to the millisecond as floats (0.1 s is a little over 0.1): they are put
    // in their buckets by whole milliseconds, so that a time on a bound counts under it.
    static const std::vector<qint64> boundsMs = [] {
        std::vector<qint64> ms;
        for (double b : travelBuckets())
            ms.push_back(rundata::toMilliseconds(b));
        return ms;
    }();
    m_rows.resize(std::size_t(table.rowCount()));
    for (int i = 0; i < table.rowCount(); ++i) {
        const std::vector<float> &travel = table.row(i).travel;
        Row &row = m_rows[std::size_t(i)];
        row.counts.resize(boundsMs.size() + 1);
        for (; row.seen < travel.size(); ++row.seen) {
            const qint64 ms = rundata::toMilliseconds(double(travel[row.seen]));
            // The first bucket whose upper bound holds the time (time ≤ bound), or the one above them all.
            const auto at = std::lower_bound(boundsMs.begin(), boundsMs.end(), ms);
            ++row.counts[std::size_t(at - boundsMs.begin())];
            row.sum += double(ms) / 1000.0;
        }
    }
}

std::vector<double> forecastCrossings(const run::Judged &judged) {
    std::vector<double> at;
    bool any = false;
    for (const run::RowResult &r : judged.rows) {
        const bool crossing = r.forecast.state == forecast::State::Crossing;
        any = any || crossing;
        at.push_back(crossing ? double(r.forecast.atMs) / 1000.0 : std::nan(""));
    }
    // No family at all rather than one without samples.
    return any ? at : std::vector<double>();
}

QByteArray scrapeBytes(const RunSnapshot &s, const PageFacts &f, const ScrapeInfo &info,
                       const rundata::MoveTable &table, TravelCounts &counts, const run::Criteria &criteria) {
    counts.update(table);
    metrics::Writer w;
    // About 1.3 KB a row (its moves, buckets, median and limits) and 3 KB besides.
    w.reserve(qsizetype(table.rowCount()) * 1400 + 4096);
    w.family("morvik_info", Type::Gauge, QStringLiteral("The program and the bench it tests; always 1."));
    w.sample(metrics::labels({{"version", info.version},
                              {"device_id", f.deviceId},
                              {"operator", f.operatorName},
                              {"log", s.logName},
                              {"variant", s.variant},
                              {"port", s.port},
                              {"firmware_sp", s.spVersion},
                              {"firmware_bp", s.bpVersion}}),
             1);
    w.family("morvik_connected", Type::Gauge, QStringLiteral("1 while the controller's port is open."));
    w.sample({}, s.connected ? 1 : 0);

    w.family("morvik_test_running", Type::Gauge,
             QStringLiteral("1 for the test that runs (paused included)."));
    w.sample(label("test", QStringLiteral("self")), s.test == RunSnapshot::Test::Self ? 1 : 0);
    w.sample(label("test", QStringLiteral("repeat")), s.test == RunSnapshot::Test::Repeat ? 1 : 0);
    w.family("morvik_test_paused", Type::Gauge,
             QStringLiteral("1 while a test waits for its port to come back."));
    w.sample({}, s.paused ? 1 : 0);
    oneHot(w, "morvik_test_phase", "phase", QStringLiteral("The test's phase, one-hot."),
           {plan::phaseWord(Phase::Run), plan::phaseWord(Phase::Rest), plan::phaseWord(Phase::Paused),
            plan::phaseWord(Phase::Ended), plan::phaseWord(Phase::None)},
           phaseWord(s, f));
    if (f.elapsedSeconds >= 0) {
        w.family("morvik_test_elapsed_seconds", Type::Gauge,
                 QStringLiteral("Time the running test has run, less its pauses for the port."));
        w.sample({}, double(f.elapsedSeconds));
    }
    if (f.plannedSeconds >= 0) {
        w.family("morvik_test_planned_seconds", Type::Gauge,
                 QStringLiteral("The running test's planned length."));
        w.sample({}, f.plannedSeconds);
    }

    // A silent controller leaves its port open: what tells it is the time of its last reply, and
    // of the last move that completed. Wall-clock times in seconds since the epoch, 0 for never,
    // so that a rule on their age also holds for a controller that never answered.
    const auto secondsOf = [](qint64 ms) { return ms < 0 ? 0.0 : double(ms) / 1000.0; };
    w.family("morvik_controller_last_reply_timestamp_seconds", Type::Gauge,
             QStringLiteral("When the controller's last reply arrived (Unix time; 0 for never)."));
    w.sample({}, secondsOf(f.liveness.lastReplyMs));
    w.family("morvik_last_move_done_timestamp_seconds", Type::Gauge,
             QStringLiteral("When the last move completed (Unix time; 0 for never)."));
    w.sample({}, secondsOf(f.liveness.lastDoneMs));
    const bool waiting = f.liveness.moveWaitingSinceMs >= 0;
    w.family("morvik_moves_in_flight", Type::Gauge,
             QStringLiteral("Moves written to the controller and waiting for their outcome."));
    w.sample({}, waiting ? 1 : 0);
    if (waiting) {
        w.family("morvik_move_in_flight_since_timestamp_seconds", Type::Gauge,
                 QStringLiteral("When the oldest move in flight was written (Unix time)."));
        w.sample({}, secondsOf(f.liveness.moveWaitingSinceMs));
    }

    // Each row's label written once, its name escaped once.
    std::vector<QByteArray> rowLabels;
    rowLabels.reserve(std::size_t(table.rowCount()));
    for (int i = 0; i < table.rowCount(); ++i)
        rowLabels.push_back(label("row", table.row(i).name));

    // Outcome words as the move file writes them.
    w.family("morvik_moves_total", Type::Counter, QStringLiteral("Finished moves by row and outcome."));
    using Outcome = MoveRecord::Outcome;
    for (int i = 0; i < table.rowCount(); ++i) {
        const run::RowOutcomes o = run::outcomesOf(table.row(i));
        const std::pair<Outcome, quint64> outcomes[] = {{Outcome::Done, o.done},
                                                        {Outcome::Timeout, o.timeouts},
                                                        {Outcome::Alarm, o.alarms},
                                                        {Outcome::NotSent, o.notSent},
                                                        {Outcome::Aborted, o.aborted}};
        for (const auto &[outcome, n] : outcomes)
            w.sample(rowLabels[std::size_t(i)] + ",outcome=\"" + rundata::outcomeWord(outcome) + '"',
                     double(n));
    }
    w.family("morvik_travel_seconds", Type::Histogram,
             QStringLiteral("Travel times of completed moves by row."));
    for (int i = 0; i < table.rowCount(); ++i) {
        const TravelCounts::Row &c = counts.row(i);
        w.histogram(rowLabels[std::size_t(i)], travelBuckets(), c.counts, c.sum);
    }
    w.family("morvik_row_median_seconds", Type::Gauge, QStringLiteral("A row's median travel time."));
    for (int i = 0; i < table.rowCount(); ++i)
        if (const rundata::Summary &t = table.figures(i).travel; t.count > 0)
            w.sample(rowLabels[std::size_t(i)], t.median);
    if (criteria.given) {
        w.family("morvik_row_limit_seconds", Type::Gauge,
                 QStringLiteral("A row's travel-time limits by key."));
        for (int i = 0; i < table.rowCount(); ++i) {
            const run::Limits l = criteria.limitsFor(table.row(i).name);
            const std::pair<const char *, std::optional<double>> keys[] = {{"median_max_s", l.medianMaxS},
                                                                           {"p99_max_s", l.p99MaxS}};
            for (const auto &[key, value] : keys)
                if (value)
                    w.sample(rowLabels[std::size_t(i)] + ",key=\"" + key + '"', *value);
        }
    }
    if (!info.forecastCrossingSecs.empty()) {
        w.family("morvik_row_forecast_crossing_timestamp_seconds", Type::Gauge,
                 QStringLiteral("When a row's forecast crosses its limit (Unix time)."));
        for (int i = 0; i < table.rowCount() && std::size_t(i) < info.forecastCrossingSecs.size(); ++i)
            if (!std::isnan(info.forecastCrossingSecs[std::size_t(i)]))
                w.sample(rowLabels[std::size_t(i)], info.forecastCrossingSecs[std::size_t(i)]);
    }

    // Every code of the alarm table from the start, at 0 until it is seen, so that its first
    // alarm is an increase Prometheus sees; a code outside the table once it is seen.
    w.family("morvik_alarms_total", Type::Counter,
             QStringLiteral("Alarm lines in the journal by alarm code."));
    std::map<qint32, quint64> alarms = f.alarmCodes;
    for (const qint32 code : rundata::alarmCodes())
        alarms.emplace(code, 0);
    for (const auto &[code, n] : alarms)
        w.sample(label("code", QString::number(code)), double(n));
    if (f.liveness.lastAlarmMs >= 0) {
        w.family("morvik_last_alarm_timestamp_seconds", Type::Gauge,
                 QStringLiteral("When the last alarm line came (Unix time), labelled with its code."));
        w.sample(label("code", QString::number(f.liveness.lastAlarmCode)), secondsOf(f.liveness.lastAlarmMs));
    }
    w.family("morvik_outages_total", Type::Counter, QStringLiteral("Times the controller's port went away."));
    w.sample({}, double(f.outageCount));
    w.family("morvik_outage_seconds_total", Type::Counter,
             QStringLiteral("Time the port was away, summed over the outages that ended."));
    w.sample({}, f.outageSeconds);
    writeLinesNotWritten(w, f);
    oneHot(w, "morvik_verdict", "verdict", QStringLiteral("The run's verdict by its criteria, one-hot."),
           {verdictLabel(Verdict::Pass), verdictLabel(Verdict::Fail), verdictLabel(Verdict::None)},
           f.verdict);
    return w.bytes();
}

} // namespace remote
