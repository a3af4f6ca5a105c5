#!/bin/sh
# Builds and runs every benchmark, printing the machine it ran on and each figure.
#   bench/run-all.sh          the full set (about half an hour)
#   bench/run-all.sh --quick  shorter runs of each (about one minute)
# BUILD names the build directory (default: build, configured with the README's command).
# The fuzzers are separate: bench/fuzz.sh SECONDS [framer|request].
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
quick=""
[ "${1:-}" = "--quick" ] && quick="--quick"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target bench_framer bench_travel bench_journal bench_window bench_stats bench_replay bench_remote bench_report bench_forecast bench_history tst_longrun >/dev/null

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), \
$(free -g | awk '/Mem:/ {print $2}') GiB"
echo "Qt: $(qtpaths6 --qt-version 2>/dev/null || qmake6 -query QT_VERSION 2>/dev/null || echo unknown)"
echo "Build: $(grep -m1 CMAKE_BUILD_TYPE: "$build/CMakeCache.txt" | cut -d= -f2)"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QT_LOGGING_RULES="qt.qpa.*=false"
for b in bench_framer bench_travel bench_journal bench_window bench_stats bench_replay bench_remote bench_report bench_forecast bench_history; do
    "$build/bench/$b" $quick
done
# The window's self test over thirty days of virtual time: what a list line costs the process.
if [ -z "$quick" ]; then
    echo
    echo "Thirty days of split self test in virtual time (tests/window/tst_longrun)"
    MORVIK_LONGRUN_HOURS=720 QTEST_FUNCTION_TIMEOUT=3600000 "$build/tests/tst_longrun" 2>&1 | sed -n 's/^QINFO *: [^ ]* //p'
fi
