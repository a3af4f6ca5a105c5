// Runs every registered case and prints one line for each; the exit status is the number of
// failed cases. "--role NAME" plays a role for a case that started this program again.
#include "win32test.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace win32test {

namespace {
// Thrown by fail() and caught in main(): the first failed check ends its case, yet locals are
// still destroyed on the way out, so their destructors clean up.
struct Failure {
    std::string what;
};
} // namespace

// The list is built on first use because the Registration objects of other files add to it during
// static initialization, whose order across files is not fixed.
std::vector<Entry> &cases() {
    static std::vector<Entry> list;
    return list;
}

std::vector<Entry> &roles() {
    static std::vector<Entry> list;
    return list;
}

void fail(const char *file, int line, const std::string &what) {
    throw Failure{std::string(file) + ":" + std::to_string(line) + ": " + what};
}

int runRole(const char *role, void *in, void *out, void *err, unsigned long flags, bool inheritHandles) {
    wchar_t exe[MAX_PATH];
    if (GetModuleFileNameW(nullptr, exe, MAX_PATH) == 0)
        return -1;
    // The path is quoted because it may hold spaces. The role is not, and is widened char by char,
    // so its name must be plain ASCII without blanks.
    std::wstring command = std::wstring(L"\"") + exe + L"\" --role ";
    for (const char *c = role; *c; ++c)
        command += static_cast<wchar_t>(*c);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence a mutable buffer rather than a
    // constant string.
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, inheritHandles ? TRUE : FALSE, flags, nullptr,
                        nullptr, &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    // Stays -1 on a timeout, so the caller does not see the 1 given to TerminateProcess.
    DWORD status = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &status);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

} // namespace win32test

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--role") == 0) {
        for (const win32test::Entry &role : win32test::roles()) {
            if (std::strcmp(role.name, argv[2]) != 0)
                continue;
            try {
                return role.run();
            } catch (const win32test::Failure &f) {
                std::fprintf(stderr, "role %s: %s\n", role.name, f.what.c_str());
                // Apart from the 0 to 3 that attaching-program returns, so a failed check there
                // cannot pass for a result.
                return 101;
            }
        }
        std::fprintf(stderr, "no role %s\n", argv[2]);
        return 100;
    }
    int failed = 0;
    for (const win32test::Entry &c : win32test::cases()) {
        try {
            c.run();
            std::printf("PASS   %s\n", c.name);
        } catch (const win32test::Failure &f) {
            std::printf("FAIL!  %s: %s\n", c.name, f.what.c_str());
            ++failed;
        }
        // Keeps the lines printed so far if a later case ends the program abruptly.
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", static_cast<int>(win32test::cases().size()) - failed, failed);
    return failed;
}
