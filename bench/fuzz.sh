#!/bin/sh
# Builds a fuzz target with clang in build-fuzz/ and runs it for SECONDS (default 60) on a copy of
# its seed corpus: TARGET framer (default; the reply framer and decoder, seeds in
# bench/fuzz-corpus/) or request (the status page's request parser, seeds in
# bench/fuzz-corpus-request/). New inputs it finds stay in build-fuzz/corpus[-request]/; a
# crashing input is written to build-fuzz/crash-* and the script fails.
#   bench/fuzz.sh SECONDS [TARGET]
set -eu
seconds=${1:-60}
target=${2:-framer}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVIK_FUZZ=ON -DMORVIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "fuzz_$target"

cd "$build"
if [ "$target" = request ]; then
    mkdir -p corpus-request
    # A request and its headers fill 8 KiB; twice that leaves room for pipelined ones past it.
    exec ./bench/fuzz_request -max_total_time="$seconds" -max_len=20000 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/" corpus-request "$root/bench/fuzz-corpus-request"
fi
mkdir -p corpus
# The first byte of each input chooses its chunking; 8 KiB leaves room for runs past the
# 1025-byte buffer bound.
exec ./bench/fuzz_framer -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/" corpus "$root/bench/fuzz-corpus"
