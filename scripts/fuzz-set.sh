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
build="$root/build-fuzz-set"

mkdir -p "$build/corpus"
bash "$root/scripts/fuzz-run.sh" "$build" libs/quor-project/quor_project_fuzz "the set loader" \
    "${1:-60}" "$build/artifacts" -max_len=65536 \
    "$build/corpus" "$root/libs/quor-project/fuzz/corpus"
