// A check that needs a tool this machine lacks (pdftotext, promtool, Chromium, the built program…).
// On a developer's machine it is skipped, with one line saying what was not run and why; under
// CI=true it fails, naming the tool: a CI run that skipped a check has not made it. Every suite
// that skips for a missing tool does it through SKIP_WITHOUT_TOOL; the test scripts do the same
// through missingtool.cmake.
#pragma once

#include <QByteArray>
#include <QTest>

// True where a missing tool fails the suite instead of skipping it.
inline bool missingToolFails() {
    return qgetenv("CI") == "true";
}

// The line said for a missing tool: why as the reason, tool as its name.
inline QByteArray missingToolLine(const char *tool, const char *why) {
    if (missingToolFails())
        return QByteArray("CI=true and ") + tool + " is missing, so this check was not made: " + why;
    return QByteArray("not run, for want of ") + tool + ": " + why;
}

// Leaves the test function: a skip, or under CI=true a failure.
#define SKIP_WITHOUT_TOOL(tool, why)                                                                         \
    do {                                                                                                     \
        const QByteArray missingToolLine_ = missingToolLine(tool, why);                                      \
        if (missingToolFails())                                                                              \
            QFAIL(missingToolLine_.constData());                                                             \
        QSKIP(missingToolLine_.constData());                                                                 \
    } while (false)
