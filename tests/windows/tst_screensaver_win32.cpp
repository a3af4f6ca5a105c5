// The screen-saver switch: off while the program runs, and at the end exactly the state found at
// the start, whichever it was.
#include "platform/win32/screensaver_win32.h"
#include "win32test.h"

using namespace platform::win32;

namespace {
bool current() {
    bool active = false;
    CHECK(readScreenSaverActive(active));
    return active;
}

// Leaves the system's own setting as it was, whatever a case does.
struct KeepSetting {
    bool before = current();
    ~KeepSetting() { setScreenSaverActive(before); }
};

void offAndBackTo(bool initial) {
    const KeepSetting keep;
    CHECK(setScreenSaverActive(initial));
    CHECK_EQ(current(), initial);
    const bool found = switchOffScreenSaver();
    CHECK_EQ(found, initial);
    CHECK_EQ(current(), false);
    restoreScreenSaver(found);
    CHECK_EQ(current(), initial);
}
} // namespace

WIN32_TEST(screenSaverThatWasOnIsOffDuringTheRunAndOnAfter) {
    offAndBackTo(true);
}

WIN32_TEST(screenSaverThatWasOffStaysOffAndIsNotSwitchedOn) {
    offAndBackTo(false);
}
