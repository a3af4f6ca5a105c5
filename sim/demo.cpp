#include "sim/demo.h"

namespace sim {

std::unique_ptr<QObject> startDemoController(QString *, QString *error) {
    // TODO(sim): the simulated controller arrives with the simulator.
    if (error)
        *error = QStringLiteral("the simulated controller is not available in this build");
    return nullptr;
}

} // namespace sim
