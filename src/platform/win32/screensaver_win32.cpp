/*
 * Takes the screen saver out of action and puts it back; the caller keeps what
 * switchOffScreenSaver returns and hands it to restoreScreenSaver.
 */
#include "platform/win32/screensaver_win32.h"

#include <windows.h>

namespace platform::win32 {

bool readScreenSaverActive(bool &active) {
    BOOL value = FALSE;
    if (!SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &value, 0))
        return false;
    active = value != FALSE;
    return true;
}

bool setScreenSaverActive(bool active) {
    return SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, active ? TRUE : FALSE, nullptr, 0) != FALSE;
}

bool switchOffScreenSaver() {
    // This value stands when the read fails, since readScreenSaverActive writes only on success.
    bool wasActive = true;
    readScreenSaverActive(wasActive);
    setScreenSaverActive(false);
    return wasActive;
}

void restoreScreenSaver(bool wasActive) {
    setScreenSaverActive(wasActive);
}

} // namespace platform::win32
