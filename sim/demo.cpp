#include "sim/demo.h"

#include "sim/ptycontroller.h"

namespace sim {

std::unique_ptr<LiveController> startDemoController(QString *path, QString *error) {
    // The one-hand device with the model's default timing: answers in 10 ms, moves in 0.3 to 2 s.
    auto controller = std::make_unique<PtyController>();
    if (!controller->start(error))
        return nullptr;
    if (path)
        *path = controller->path();
    return controller;
}

} // namespace sim
