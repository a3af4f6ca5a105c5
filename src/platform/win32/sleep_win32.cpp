/*
 * Holds off system sleep through the calling thread's execution state; ES_CONTINUOUS alone clears
 * it.
 */
#include "platform/win32/sleep_win32.h"

#if defined(_WIN32)
#include <windows.h>

namespace win32 {

bool holdSleepOff(bool on) {
    const EXECUTION_STATE state = on ? (ES_CONTINUOUS | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS;
    return SetThreadExecutionState(state) != 0;
}

} // namespace win32
#endif
