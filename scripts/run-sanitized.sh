#!/usr/bin/env bash
# Builds the plain C++ parts (engine and libs) with AddressSanitizer and UBSan and runs their
# tests. JUCE is left out, which also proves that these parts do not need it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-asan"
bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DKAVRA_WITH_JUCE=OFF \
    -DKAVRA_BUILD_BENCHMARKS=OFF -DKAVRA_SANITIZE=address,undefined
cd "$build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$(nproc)" --timeout 600
