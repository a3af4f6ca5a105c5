// A past run made ready to show where it was read (the files' worker): its rows judged by the
// window's criteria and the table's rows as the window shows them, texts and sort keys made, and
// every row's figures worked out, and the plot of the row first chosen, so that the window's thread only
// takes them in. A comparison's run gets its figures worked out alone.
#pragma once

#include "run/criteria.h"
#include "run/judged.h"
#include "stats/movetablemodel.h"
#include "stats/travelplot.h"

#include <memory>

namespace run {
struct RunFile;
}

namespace stats {

struct ReadyView {
    run::Criteria criteria; // what the rows were judged by
    run::Judged judged;
    MoveTableModel::Rows rows;
    // The first row's series, for a plot as wide as the last one in sight; none before any was.
    std::shared_ptr<const ReadyPlot> plot;
};

// Makes file ready to be shown under criteria (ReadyView, kept in the file until it is shown).
void makeReadyToShow(run::RunFile &file, const run::Criteria &criteria);
// Makes file ready to be laid beside another: every row's figures worked out.
void makeReadyToCompare(run::RunFile &file);
// What was made of file for showing it under criteria, taken out of it; nullptr when nothing was,
// or it was judged by other criteria.
std::shared_ptr<ReadyView> takeReadyView(run::RunFile &file, const run::Criteria &criteria);

} // namespace stats
