// What the fuzz targets do when an invariant breaks: say which, show the bytes, and abort, which
// libFuzzer reports as a finding with the input that caused it.
#pragma once

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

[[noreturn]] inline void fail(const char *what, const QByteArray &bytes) {
    std::fprintf(stderr, "invariant broken: %s\nbytes: %s\n", what, bytes.toHex(' ').constData());
    std::abort();
}

inline void check(bool ok, const char *what, const QByteArray &bytes) {
    if (!ok)
        fail(what, bytes);
}

} // namespace fuzz
