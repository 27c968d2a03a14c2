#!/usr/bin/env bash
# fuzz-wav.sh [seconds]: builds the WAV decoder's libFuzzer target with clang (address and
# undefined-behaviour sanitizers) in build-fuzz/ and runs it for the given time (default 30)
# over a copy of the checked-in corpus engine/samples/fuzz/corpus-wav. New inputs stay in the copy; a
# crashing input is written to build-fuzz/wav-findings/ and the script fails. To keep a finding
# as a regression case, copy it into the corpus named by the result it must give
# ("malformed-...", "unsupported-..." or "ok-..."); the normal tests replay every corpus file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

work="$build/wav-corpus"
rm -rf "$work"
mkdir -p "$work"
cp "$root"/engine/samples/fuzz/corpus-wav/* "$work"/

bash "$root/scripts/fuzz-run.sh" "$build" engine/samples/quor_wav_fuzz "the WAV decoder" \
    "${1:-30}" "$build/wav-findings" -max_len=65536 -dict="$root/engine/samples/fuzz/wav.dict" \
    "$work"
