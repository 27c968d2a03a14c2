#!/usr/bin/env bash
# fuzz-set.sh [seconds]: builds the libFuzzer target of the set loader (load, save, load again)
# with clang (fuzzer, address and undefined sanitizers) in its own build folder, and runs it for
# the given number of seconds (default 60). Exits non-zero when the fuzzer finds a crash, an
# error the loader does not document or a set that does not load back the same; the input is
# left in build-fuzz-set/artifacts/.
#
# The checked-in seeds (libs/quor-project/fuzz/corpus) are only read; inputs the fuzzer finds
# go to build-fuzz-set/corpus. A finding worth keeping is copied into the seeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build-fuzz-set"

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKAVRA_WITH_JUCE=OFF -DKAVRA_BUILD_TESTS=OFF -DKAVRA_BUILD_BENCHMARKS=OFF \
    -DKAVRA_FUZZ=ON >/dev/null
cmake --build "$build" -j 4 --target quor_project_fuzz

mkdir -p "$build/corpus" "$build/artifacts"
echo "== fuzzing the set loader for ${seconds} s"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/libs/quor-project/quor_project_fuzz" \
    -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
    "$build/corpus" "$root/libs/quor-project/fuzz/corpus"
