/*
 * Hands the call to the Windows implementation; on other systems it does nothing.
 */
#include "platform/console.h"

#include <QtGlobal>

#if defined(Q_OS_WIN)
#include "platform/win32/console_win32.h"
#endif

namespace platform {

void attachParentConsole() {
#if defined(Q_OS_WIN)
    win32::attachParentConsole();
#endif
}

} // namespace platform
