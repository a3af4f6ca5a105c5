// The console a window program was started from. Plain C++ over the Win32 API, without Qt, so
// that it can be built and run on its own; compiled into the program on Windows only.
#pragma once

namespace platform::win32 {

// Which standard streams attachParentConsole connected to the parent's console.
struct ConsoleStreams {
    bool out = false;
    bool err = false;
};

// A window program has no console of its own. When it was started from a console (cmd.exe,
// PowerShell), connects its standard output and error to that console, each unless it is
// redirected already (to a file or a pipe), so that --help, --version and command-line mistakes
// can be read there. Nothing when both are redirected or there is no parent console.
ConsoleStreams attachParentConsole();

} // namespace platform::win32
