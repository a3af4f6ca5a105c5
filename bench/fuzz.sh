#!/bin/sh
# Builds a fuzz target with clang in build-fuzz/ and runs it for SECONDS (default 60) on a copy of
# its seed corpus:
#   bench/fuzz.sh [SECONDS] [framer|movefile|request]
# framer (the default) feeds the reply framer and decoder, seeds in bench/fuzz-corpus/;
# movefile feeds the move-file reader, seeds in bench/fuzz-corpus-movefile/;
# request feeds the status page's request parser, seeds in bench/fuzz-corpus-request/.
# New inputs it finds stay in build-fuzz/corpus[-movefile|-request]/; a crashing input is written to
# build-fuzz/crash-* and the script fails.
set -eu
seconds=${1:-60}
target=${2:-framer}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

case "$target" in
framer)
    seeds="$root/bench/fuzz-corpus"
    corpus="$build/corpus"
    # The first byte of each input chooses its chunking; 8 KiB leaves room for runs past the
    # 1025-byte buffer bound.
    maxlen=8192
    ;;
movefile)
    seeds="$root/bench/fuzz-corpus-movefile"
    corpus="$build/corpus-movefile"
    # Room for a few dozen lines and for one past the reader's 1024-byte line bound.
    maxlen=8192
    ;;
request)
    seeds="$root/bench/fuzz-corpus-request"
    corpus="$build/corpus-request"
    # A request's line and headers fill 8 KiB; more leaves room for pipelined requests past it.
    maxlen=20000
    ;;
*)
    echo "usage: $0 [SECONDS] [framer|movefile|request]" >&2
    exit 2
    ;;
esac

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVIK_FUZZ=ON -DMORVIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "fuzz_$target"

mkdir -p "$corpus"
cd "$build"
exec "./bench/fuzz_$target" -max_total_time="$seconds" -max_len="$maxlen" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/" "$corpus" "$seeds"
