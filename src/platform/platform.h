// Everything the window needs from the system, handed to it in one piece so that tests can
// swap any part.
#pragma once

#include "platform/clock.h"
#include "platform/portlist.h"
#include "platform/screensaver.h"
#include "platform/serialport.h"
#include "platform/sleepguard.h"

#include <QString>

#include <memory>

namespace platform {

struct Platform {
    std::shared_ptr<Clock> clock;
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<PortList> portList;
    std::unique_ptr<ScreenSaverGuard> screenSaver;
    // Held while a self test or repeat test runs; none means a guard that does nothing.
    std::unique_ptr<SleepGuard> sleepGuard;
    // Folder that holds the "Log" folder; empty means the program's own folder.
    QString rootDir;
    // Start the status pump and the port search 200 ms after the window shows.
    bool autoStart = true;

    // The real system: QSerialPort, the system's port list (or the given paths), the steady
    // clock and the screen-saver guard.
    static Platform system(const QStringList &portPaths = {});
};

} // namespace platform
