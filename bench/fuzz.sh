#!/bin/sh
# Builds the framer/decoder fuzz target with clang in build-fuzz/ and runs it for SECONDS
# (default 60) on a copy of the seed corpus in bench/fuzz-corpus/. New inputs it finds stay in
# build-fuzz/corpus/; a crashing input is written to build-fuzz/crash-* and the script fails.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVIK_FUZZ=ON -DMORVIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_framer

mkdir -p "$build/corpus"
cd "$build"
# The first byte of each input chooses its chunking; 8 KiB leaves room for runs past the
# 1025-byte buffer bound.
exec ./bench/fuzz_framer -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/" corpus "$root/bench/fuzz-corpus"
