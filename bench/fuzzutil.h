// What the fuzz targets share: how a broken invariant ends the run (with the input that broke it).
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
