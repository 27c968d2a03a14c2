#!/usr/bin/env bash
# Installs what is missing, builds Kavra (release) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build-release" -DCMAKE_BUILD_TYPE=Release \
    -DKAVRA_BUILD_TESTS=OFF -DKAVRA_BUILD_BENCHMARKS=OFF
exec "$root/build-release/app/source/Kavra_artefacts/Release/Kavra" "$@"
