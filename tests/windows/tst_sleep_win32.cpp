// The sleep guard: while a test runs the system is asked to stay awake, and released afterwards;
// the request that Windows keeps for the thread says which.
#include "platform/win32/sleep_win32.h"
#include "win32test.h"

#include <windows.h>

namespace {
// The thread's current request, read by setting the same again.
EXECUTION_STATE currentRequest() {
    const EXECUTION_STATE now = SetThreadExecutionState(ES_CONTINUOUS);
    SetThreadExecutionState(now);
    return now;
}
} // namespace

WIN32_TEST(sleepIsHeldOffUntilReleased) {
    CHECK(win32::holdSleepOff(true));
    CHECK_EQ(bool(currentRequest() & ES_SYSTEM_REQUIRED), true);
    CHECK_EQ(bool(currentRequest() & ES_CONTINUOUS), true);
    CHECK(win32::holdSleepOff(false));
    CHECK_EQ(bool(currentRequest() & ES_SYSTEM_REQUIRED), false);
}

WIN32_TEST(releasingWithoutAHoldAsksNothing) {
    CHECK(win32::holdSleepOff(false));
    CHECK_EQ(bool(currentRequest() & ES_SYSTEM_REQUIRED), false);
}
