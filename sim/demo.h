// The simulated plate controller of the demo mode, served on a pseudo-terminal.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace sim {

// Starts a simulated controller on a new pseudo-terminal; path receives the device path that
// a serial port opens. Returns null with error set where pseudo-terminals do not exist.
std::unique_ptr<QObject> startDemoController(QString *path, QString *error);

} // namespace sim
