// Round ticks for the axes of the travel-time plot at every zoom: a value axis steps by 1, 2 or 5
// times a power of ten; the time axis steps by round clock intervals (seconds, minutes, hours,
// days) in local time, each tick labelled with its time, and with its date where the date is new.
// Pure logic: ranges in, ticks out.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace stats {

// The smallest step of 1, 2 or 5 times a power of ten that puts at most maxTicks steps into span.
double niceStep(double span, int maxTicks);
// How many decimals show every multiple of step exactly (0 for a step of 1 or more).
int decimalsForStep(double step);

struct ClockTick {
    double ms = 0; // ms since the epoch
    QString time;  // "14:05", or "14:05:30" where the step is under a minute
    QString date;  // "2026-12-16" at the first tick and where the day changes, else empty
};

// Ticks at round local clock times within [msFrom, msTo], at most maxTicks of them. localOffsetMs
// is the local time's offset from UTC (ms east of Greenwich).
std::vector<ClockTick> clockTicks(double msFrom, double msTo, int maxTicks, qint64 localOffsetMs);

} // namespace stats
