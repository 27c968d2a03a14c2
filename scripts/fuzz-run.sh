#!/usr/bin/env bash
# fuzz-run.sh <build folder> <binary> <what> <seconds> <findings folder> [libFuzzer arguments...]
#
# What the fuzz scripts share. Configures <build folder> for clang with the libFuzzer targets
# and without JUCE, tests or benchmarks, builds the one target <binary> names (its path below
# the build folder; the file name is the target's), and runs it for <seconds> with the limits
# every decoder gets: 10 s an input, 2 GB of memory, leaks detected, undefined behaviour
# reported with its stack. A crashing input is written to <findings folder> and the script
# fails with the fuzzer's status. The remaining arguments are the fuzzer's own: input length,
# dictionary, then the corpus folders (new inputs go to the first).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
binary=$2
what=$3
seconds=$4
findings=$5
shift 5

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKAVRA_WITH_JUCE=OFF -DKAVRA_BUILD_TESTS=OFF -DKAVRA_BUILD_BENCHMARKS=OFF \
    -DKAVRA_FUZZ=ON >/dev/null
cmake --build "$build" -j 4 --target "$(basename "$binary")"

mkdir -p "$findings"
echo "== fuzzing ${what} for ${seconds} s"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$@"
