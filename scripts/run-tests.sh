#!/usr/bin/env bash
# Installs what is missing, builds everything (debug) and runs every test with ctest.
# Window tests run under Xvfb; audio tests get a JACK server with the dummy backend.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="$root/build-tests"
bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug

source "$root/scripts/test-services.sh"
start_test_services
trap stop_test_services EXIT

cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
