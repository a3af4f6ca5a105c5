// The Windows screen-saver switch, read and set through the system parameters. Plain C++ over
// the Win32 API, without Qt, so that it can be built and run on its own; compiled into the
// program on Windows only.
#pragma once

namespace platform::win32 {

// Reads the switch into `active`; false (and `active` untouched) when the system does not answer.
bool readScreenSaverActive(bool &active);

// Sets the switch for this session only (no profile update, no broadcast); false when refused.
bool setScreenSaverActive(bool active);

// Switches the screen saver off and returns the state it found, for restoreScreenSaver. When the
// system does not tell, the screen saver counts as having been on, the usual state of a PC.
bool switchOffScreenSaver();

// Puts back the state switchOffScreenSaver found.
void restoreScreenSaver(bool wasActive);

} // namespace platform::win32
