#!/usr/bin/env bash
# fuzz-nks.sh [seconds]: builds the libFuzzer target of the NKS reader and MessagePack decoder
# with clang (fuzzer, address and undefined sanitizers) in its own build folder, and runs it for
# the given number of seconds (default 60). Exits non-zero when the fuzzer finds a crash; the
# input is left in build-fuzz-nks/artifacts/.
#
# The checked-in seeds (libs/quor-import/fuzz/corpus) are only read; inputs the fuzzer finds
# go to build-fuzz-nks/corpus. To refresh the seeds from the fixture builder:
#   build/libs/quor-import/quor_import_write_fixtures --corpus libs/quor-import/fuzz/corpus
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build-fuzz-nks"

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKAVRA_WITH_JUCE=OFF -DKAVRA_BUILD_TESTS=OFF -DKAVRA_BUILD_BENCHMARKS=OFF \
    -DKAVRA_FUZZ=ON >/dev/null
cmake --build "$build" -j 4 --target quor_import_fuzz

mkdir -p "$build/corpus" "$build/artifacts"
echo "== fuzzing the NKS reader for ${seconds} s"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/libs/quor-import/quor_import_fuzz" \
    -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=64 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
    "$build/corpus" "$root/libs/quor-import/fuzz/corpus"
