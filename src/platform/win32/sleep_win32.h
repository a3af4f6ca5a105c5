// Keeping a Windows PC from going to sleep, in plain C++ over the Win32 API.
#pragma once

namespace win32 {

// on: the system stays awake (not the display) until called again with false; the request
// belongs to the calling thread and lasts until released or the thread ends. True when Windows
// took the request.
bool holdSleepOff(bool on);

} // namespace win32
