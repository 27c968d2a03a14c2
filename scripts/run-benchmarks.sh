#!/usr/bin/env bash
# Builds every benchmark in Release and runs them one after another. Figures go to the terminal;
# nothing here is a test and nothing fails on a slow machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DKAVRA_BUILD_BENCHMARKS=ON
cd "$build"
ninja -t targets all | sed -n 's/^\([a-z_]*bench[a-z_]*\): phony$/\1/p' | grep -v '^cmake_' | sort -u | while read -r target; do
    exe=$(find . -type f -name "$target" -perm -u+x | head -n 1)
    [ -n "$exe" ] || continue
    echo "== $target"
    "$exe"
done
