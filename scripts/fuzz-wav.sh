#!/usr/bin/env bash
# fuzz-wav.sh [seconds]: builds the WAV decoder's libFuzzer target with clang (address and
# undefined-behaviour sanitizers) in build-fuzz/ and runs it for the given time (default 30)
# over a copy of the checked-in corpus engine/samples/fuzz/corpus-wav. New inputs stay in the copy; a
# crashing input is written to build-fuzz/wav-findings/ and the script fails. To keep a finding
# as a regression case, copy it into the corpus named by the result it must give
# ("malformed-...", "unsupported-..." or "ok-..."); the normal tests replay every corpus file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build="$root/build-fuzz"

export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKAVRA_WITH_JUCE=OFF -DKAVRA_BUILD_BENCHMARKS=OFF -DKAVRA_FUZZ=ON >/dev/null
cmake --build "$build" -j 4 --target quor_wav_fuzz

work="$build/wav-corpus"
findings="$build/wav-findings"
rm -rf "$work"
mkdir -p "$work" "$findings"
cp "$root"/engine/samples/fuzz/corpus-wav/* "$work"/

echo "== fuzzing the WAV decoder for ${seconds}s"
"$build/engine/samples/quor_wav_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -dict="$root/engine/samples/fuzz/wav.dict" -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "$work"
