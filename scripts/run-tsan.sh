#!/usr/bin/env bash
# Builds the lock-free hand-over tests (labels "tsan" and "stress") with ThreadSanitizer, JUCE
# and the test plug-ins included, and runs them. Any report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-tsan"
export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAVRA_BUILD_BENCHMARKS=OFF \
    -DKAVRA_SANITIZE=thread >/dev/null
cmake --build "$build" -j 4 --target rack_desktop_router_thread_tests rack_host_midi_thread_tests \
    rack_host_held_thread_tests quor_engine_stress_tests kavra_studio_thread_tests
cd "$build"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --output-on-failure -L "tsan|stress" --timeout 600
