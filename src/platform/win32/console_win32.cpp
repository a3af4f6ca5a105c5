#include "platform/win32/console_win32.h"

#include <windows.h>

#include <cstdio>

namespace platform::win32 {

namespace {
bool redirected(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// Points both the Win32 standard handle and the C stream at the console. The handle is what
// WriteFile and child processes use; the stream is what printf and fputs use. The C runtime of
// the MSVC build reopens a stream that had no descriptor at start; older runtimes (msvcrt) refuse,
// and only the handle is connected there.
void connect(DWORD which, FILE *stream) {
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE)
        SetStdHandle(which, console);
    FILE *reopened = nullptr;
    freopen_s(&reopened, "CONOUT$", "w", stream);
}
} // namespace

ConsoleStreams attachParentConsole() {
    ConsoleStreams attached;
    const bool out = redirected(STD_OUTPUT_HANDLE);
    const bool err = redirected(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return attached;
    if (!out) {
        connect(STD_OUTPUT_HANDLE, stdout);
        attached.out = true;
    }
    if (!err) {
        connect(STD_ERROR_HANDLE, stderr);
        attached.err = true;
    }
    return attached;
}

} // namespace platform::win32
