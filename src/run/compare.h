// Two runs side by side: the rows of this run's table and of a reference run's (an earlier
// device, an older firmware) matched by their names, with both medians and p99 and how much
// this run changed against the reference. Pure logic: tables in, values out.
#pragma once

#include "rundata/movestats.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace run {

// One run's figures of a row: completed moves and their median and p99 travel time in seconds.
struct CompareSide {
    quint64 done = 0;
    double median = 0.0;
    double p99 = 0.0;
};

// A row of either run. A side is empty where that run has no row of the name or no completed
// move in it; a change is empty where either side is, or where the reference's figure is 0.
struct RowComparison {
    QString name;
    std::optional<CompareSide> current;
    std::optional<CompareSide> reference;
    // (current - reference) / reference in percent: above 0 when this run is slower.
    std::optional<double> medianChangePct;
    std::optional<double> p99ChangePct;
};

// The rows of current in its order, then the rows that only reference has, in its order.
std::vector<RowComparison> compareRows(const rundata::MoveTable &current,
                                       const rundata::MoveTable &reference);

// A change as the table and the report show it: sign, one decimal, " %" ("+12.5 %", "-3.0 %").
QString changeText(double pct);

} // namespace run
