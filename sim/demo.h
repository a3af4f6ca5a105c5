// The simulated plate controller of the demo mode, served on a pseudo-terminal.
#pragma once

#include "sim/livecontroller.h"

#include <QString>

#include <memory>

namespace sim {

// The wear the demo controller shows: noise on every travel time (ms, one standard deviation)
// and growth of travel times for every 1,000 moves made (%).
constexpr double kDemoJitterMs = 5.0;
constexpr double kDemoWearPercentPerKMoves = 1.0;

// Starts a simulated controller on a new pseudo-terminal; path receives the device path that
// a serial port opens. It is the one-hand device until told otherwise through device().
// Returns null with error set where pseudo-terminals do not exist.
std::unique_ptr<LiveController> startDemoController(QString *path, QString *error);

} // namespace sim
