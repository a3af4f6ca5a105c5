// The simulated plate controller of the demo mode, served on a pseudo-terminal.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace sim {

// The wear the demo controller shows: noise on every travel time (ms, one standard deviation)
// and growth of travel times per hour of running (%).
constexpr double kDemoJitterMs = 5.0;
constexpr double kDemoDriftPercentPerHour = 2.0;

// Starts a simulated controller on a new pseudo-terminal; path receives the device path that
// a serial port opens. Returns null with error set where pseudo-terminals do not exist.
std::unique_ptr<QObject> startDemoController(QString *path, QString *error);

} // namespace sim
