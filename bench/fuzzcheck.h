// What the fuzz targets share: what they do when an invariant breaks (say which, show the bytes,
// and abort, which libFuzzer reports as a finding with the input that caused it), and how they
// cut an input into the chunks a reader would get.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz {

[[noreturn]] inline void fail(const char *what, const QByteArray &bytes) {
    std::fprintf(stderr, "invariant broken: %s\nbytes: %s\n", what, bytes.toHex(' ').constData());
    std::abort();
}

inline void check(bool ok, const char *what, const QByteArray &bytes) {
    if (!ok)
        fail(what, bytes);
}

// The largest chunk for the low three bits of an input's first byte: 0 (the whole input as one
// chunk), 1, 2, 3, 7, 64, 1100, or the target's own largest.
inline qsizetype chunkCap(uint8_t mode, qsizetype largest) {
    const qsizetype caps[8] = {0, 1, 2, 3, 7, 64, 1100, largest};
    return caps[mode & 7];
}

// Hands total bytes from in to take(const char *chunk, qsizetype length) in chunks of at most cap
// bytes (0: one chunk), their sizes drawn from seed. Every chunk is a copy in its own exactly
// sized heap block, so that AddressSanitizer sees a read one byte past it. take returns false to
// stop early.
template <typename Take>
void forEachChunk(const char *in, qsizetype total, qsizetype cap, uint32_t seed, Take take) {
    for (qsizetype at = 0; at < total;) {
        qsizetype len = total - at;
        if (cap > 0) {
            seed = seed * 1103515245u + 12345u;
            len = qMin<qsizetype>(len, 1 + qsizetype((seed >> 8) % uint32_t(cap)));
        }
        const std::vector<char> exact(in + at, in + at + len);
        if (!take(exact.data(), len))
            return;
        at += len;
    }
}

} // namespace fuzz
