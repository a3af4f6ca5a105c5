// A small harness for the tests of src/platform/win32: plain C++, no Qt (Qt for Windows is not at
// hand where these are built with mingw-w64 and run under Wine). Each test file registers its
// cases with WIN32_TEST; a case that needs a second process registers a role with WIN32_ROLE, which
// the program plays instead of running the cases when started with "--role NAME".
#pragma once

#include <string>
#include <vector>

namespace win32test {

struct Entry {
    const char *name;
    int (*run)();
};

std::vector<Entry> &cases();
std::vector<Entry> &roles();

struct Registration {
    Registration(std::vector<Entry> &list, const char *name, int (*run)()) { list.push_back({name, run}); }
};

// A value as a failed check shows it.
inline std::string show(bool v) {
    return v ? "true" : "false";
}
inline std::string show(int v) {
    return std::to_string(v);
}
inline std::string show(const std::string &v) {
    return "\"" + v + "\"";
}

// Ends the running case as failed.
[[noreturn]] void fail(const char *file, int line, const std::string &what);

// Starts this program again playing `role`, with the given standard handles (nullptr: none)
// and creation flags; waits for it and returns its exit status, or -1 when it could not start
// or did not end within 30 seconds.
int runRole(const char *role, void *in, void *out, void *err, unsigned long flags, bool inheritHandles);

} // namespace win32test

#define WIN32TEST_CAT2(a, b) a##b
#define WIN32TEST_CAT(a, b) WIN32TEST_CAT2(a, b)

#define WIN32_TEST(name)                                                                                     \
    static void name();                                                                                      \
    static const win32test::Registration WIN32TEST_CAT(name, _registration)(win32test::cases(), #name,       \
                                                                            []() -> int {                    \
                                                                                name();                      \
                                                                                return 0;                    \
                                                                            });                              \
    static void name()

#define WIN32_ROLE(name, function)                                                                           \
    static const win32test::Registration WIN32TEST_CAT(function, _role)(win32test::roles(), name, function)

#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            win32test::fail(__FILE__, __LINE__, #condition);                                                 \
    } while (false)

#define CHECK_EQ(actual, expected)                                                                           \
    do {                                                                                                     \
        const auto &a_ = (actual);                                                                           \
        const auto &e_ = (expected);                                                                         \
        if (!(a_ == e_))                                                                                     \
            win32test::fail(__FILE__, __LINE__,                                                              \
                            std::string(#actual " == " #expected ": got ") + win32test::show(a_) +           \
                                ", wanted " + win32test::show(e_));                                          \
    } while (false)
