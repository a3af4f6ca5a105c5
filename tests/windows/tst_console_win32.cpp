// Started from a console, the window program answers --help there; with its output redirected
// the answer goes where it was sent; started without a console nothing breaks. Each case runs a
// "holder" process that owns a console (hidden, which also works without a display), or none,
// and starts the program's stand-in from it as Windows starts a window program: no console of
// its own and no standard handles unless redirected.
#include "platform/win32/console_win32.h"
#include "win32test.h"

#include <windows.h>

#include <string>

using namespace platform::win32;

namespace {
const char kHelp[] = "Usage: morvik [options]";
const char kError[] = "morvik: no such port: COM99";

// The stand-in: attaches, then writes the help text to its standard output and a mistake to its
// standard error, through the standard handles. Its exit status tells which streams it attached.
int attachingProgram() {
    const ConsoleStreams attached = attachParentConsole();
    DWORD written = 0;
    const std::string help = std::string(kHelp) + "\r\n";
    const std::string error = std::string(kError) + "\r\n";
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), help.data(), static_cast<DWORD>(help.size()), &written,
              nullptr);
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), error.data(), static_cast<DWORD>(error.size()), &written,
              nullptr);
    return (attached.out ? 1 : 0) | (attached.err ? 2 : 0);
}
WIN32_ROLE("attaching-program", attachingProgram);

// What the holder's console shows, one line per row, trailing blanks dropped.
std::string consoleText() {
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    CHECK(console != INVALID_HANDLE_VALUE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    CHECK(GetConsoleScreenBufferInfo(console, &info));
    std::string text;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::string line(static_cast<size_t>(info.dwSize.X), ' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterA(console, &line[0], static_cast<DWORD>(line.size()), COORD{0, row}, &read);
        line.resize(read);
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty())
            text += line + "\n";
    }
    CloseHandle(console);
    return text;
}

bool contains(const std::string &text, const char *part) {
    return text.find(part) != std::string::npos;
}

// A pipe whose write end a started process inherits.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    Pipe() {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        CHECK(CreatePipe(&read, &write, &inherit, 0));
        SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    }
    ~Pipe() {
        CloseHandle(read);
        if (write)
            CloseHandle(write);
    }
    // Everything written, once the writer has ended.
    std::string drain() {
        CloseHandle(write);
        write = nullptr;
        std::string all;
        char buffer[512];
        DWORD n = 0;
        while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0)
            all.append(buffer, n);
        return all;
    }
};

int startProgram(HANDLE out, HANDLE err) {
    return win32test::runRole("attaching-program", nullptr, out, err, DETACHED_PROCESS, out || err);
}

int fromConsoleWithNothingRedirected() {
    CHECK_EQ(startProgram(nullptr, nullptr), 3);
    const std::string shown = consoleText();
    CHECK(contains(shown, kHelp));
    CHECK(contains(shown, kError));
    return 0;
}

int fromConsoleWithOutputRedirected() {
    Pipe out;
    CHECK_EQ(startProgram(out.write, nullptr), 2);
    const std::string piped = out.drain();
    CHECK(contains(piped, kHelp));
    const std::string shown = consoleText();
    CHECK(!contains(shown, kHelp));
    CHECK(contains(shown, kError));
    return 0;
}

int fromConsoleWithBothRedirected() {
    Pipe out;
    Pipe err;
    CHECK_EQ(startProgram(out.write, err.write), 0);
    CHECK(contains(out.drain(), kHelp));
    CHECK(contains(err.drain(), kError));
    CHECK_EQ(consoleText(), std::string());
    return 0;
}

int withoutConsole() {
    CHECK_EQ(startProgram(nullptr, nullptr), 0);
    return 0;
}

WIN32_ROLE("console-nothing-redirected", fromConsoleWithNothingRedirected);
WIN32_ROLE("console-output-redirected", fromConsoleWithOutputRedirected);
WIN32_ROLE("console-both-redirected", fromConsoleWithBothRedirected);
WIN32_ROLE("no-console", withoutConsole);

// Runs a holder: with a hidden console of its own, or with none; its failures go to this
// program's standard error.
int hold(const char *role, DWORD consoleFlag) {
    return win32test::runRole(role, nullptr, GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE),
                              consoleFlag, true);
}
} // namespace

WIN32_TEST(helpStartedFromAConsoleIsShownThere) {
    CHECK_EQ(hold("console-nothing-redirected", CREATE_NO_WINDOW), 0);
}

WIN32_TEST(helpRedirectedToAFileGoesThereAndMistakesToTheConsole) {
    CHECK_EQ(hold("console-output-redirected", CREATE_NO_WINDOW), 0);
}

WIN32_TEST(bothStreamsRedirectedLeaveTheConsoleAlone) {
    CHECK_EQ(hold("console-both-redirected", CREATE_NO_WINDOW), 0);
}

WIN32_TEST(startedWithoutAConsoleAttachesNothing) {
    CHECK_EQ(hold("no-console", DETACHED_PROCESS), 0);
}
