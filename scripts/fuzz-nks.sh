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
build="$root/build-fuzz-nks"

mkdir -p "$build/corpus"
bash "$root/scripts/fuzz-run.sh" "$build" libs/quor-import/quor_import_fuzz "the NKS reader" \
    "${1:-60}" "$build/artifacts" -max_len=16384 -malloc_limit_mb=64 \
    "$build/corpus" "$root/libs/quor-import/fuzz/corpus"
