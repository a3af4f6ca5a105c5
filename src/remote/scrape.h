// What a bench tells the lab's Prometheus: the run's state, its moves and alarms as counters,
// its travel times as histograms with the same buckets on every bench (so that a lab can add
// benches up), the rows' medians and limits, and the verdict, written from the values the status
// page reads. Counters only grow within a process: they come from the moves and journal lines
// since start, which clearing the statistics window does not touch. Pure logic: values in,
// bytes out.
#pragma once

#include "func/runsnapshot.h"
#include "remote/pagedata.h"
#include "run/criteria.h"
#include "run/judged.h"
#include "rundata/movestats.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace remote {

// The upper bounds of the travel-time buckets, in seconds (the last one is followed by +Inf).
const std::vector<double> &travelBuckets();

// The travel times of each row counted into the buckets. Counts only the moves added since the
// last update, so that a scrape of a long run costs what came since the one before.
class TravelCounts {
public:
    struct Row {
        std::vector<quint64> counts; // one a bucket and one above the last
        double sum = 0;
        std::size_t seen = 0; // travel times counted so far
    };
    void update(const rundata::MoveTable &table);
    const Row &row(int i) const { return m_rows[std::size_t(i)]; }

private:
    std::vector<Row> m_rows;
};

// What a scrape says besides the run's snapshot, facts and table. Fields that no part of the
// program knows yet stay empty and their samples are left out.
struct ScrapeInfo {
    QString version;
    std::vector<double> forecastCrossingSecs; // per row, a Unix time; NaN for none
};

// Per row of judged, when its forecast crosses its limit as a Unix time; NaN for a row without a
// crossing ahead (no limit, too little data, no trend, already over); empty when no row has one.
std::vector<double> forecastCrossings(const run::Judged &judged);

// The whole scrape; counts are brought up to date with the table first.
QByteArray scrapeBytes(const RunSnapshot &s, const PageFacts &f, const ScrapeInfo &info,
                       const rundata::MoveTable &table, TravelCounts &counts, const run::Criteria &criteria);

} // namespace remote
