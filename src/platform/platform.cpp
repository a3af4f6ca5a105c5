/*
 * Assembles the real parts of the system; given paths replace the system's port search with
 * exactly those names, and members not set here keep their defaults.
 */
#include "platform/platform.h"

#include "platform/qtserialport.h"

namespace platform {

Platform Platform::system(const QStringList &portPaths) {
    Platform p;
    p.clock = std::make_shared<RealClock>();
    p.port = std::make_unique<QtSerialPort>();
    if (portPaths.isEmpty())
        p.portList = std::make_unique<SystemPortList>();
    else
        p.portList = std::make_unique<FixedPortList>(portPaths);
    p.screenSaver = std::make_unique<SystemScreenSaverGuard>();
    p.sleepGuard = std::make_unique<SystemSleepGuard>();
    return p;
}

} // namespace platform
