// One row's plot on the report's pages: travel time against the run's time, its limits and its
// forecast.
#pragma once

#include "forecast/forecast.h"
#include "run/criteria.h"
#include "rundata/movestats.h"

#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace report {

class Pages;

// The plots' time axis: seconds of the run from 0 to xMax, and the wall clock at second 0 (ms
// since the epoch; 0 when not known, then the axis counts run time) in a zone offsetMs east of UTC,
// named by zone ("UTC+09:00") in the axis' title.
struct TimeAxis {
    double xMax = 0;
    double originMs = 0;
    qint64 offsetMs = 0;
    QString zone;
};

struct Series {
    const rundata::MoveRow *row = nullptr;
    bool reference = false;
};

// One row's plot in the box r: its points thinned to a column each, the running median over them.
// The row's limits (median and p99 travel time, when criteria give them) are dashed level lines,
// labelled at their right end. A forecast that crosses a limit extends the time axis to the
// crossing (up to kMostProjection times the run) and is drawn as a bold dashed line from the
// trend at the last move to the limit, with its interval as a band on the limit line.
void drawPlot(Pages &pages, const QRectF &box, const QString &name, const std::vector<Series> &series,
              const TimeAxis &axis, const run::Limits &limits, const forecast::Forecast *fc);

} // namespace report
