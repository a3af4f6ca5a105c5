#include "sim/demo.h"

#include "sim/ptycontroller.h"

#include <random>

namespace sim {

std::unique_ptr<LiveController> startDemoController(QString *path, QString *error) {
    // The one-hand device with the model's default timing: answers in 10 ms, moves in 0.3 to 2 s,
    // with a little noise and slow wear so that the statistics window has something to show.
    DeviceConfig config;
    config.jitterMs = kDemoJitterMs;
    config.driftPercentPerKMoves = kDemoWearPercentPerKMoves;
    config.jitterSeed = std::random_device()();
    auto controller = std::make_unique<PtyController>(config);
    if (!controller->start(error))
        return nullptr;
    if (path)
        *path = controller->path();
    return controller;
}

} // namespace sim
