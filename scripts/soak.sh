#!/usr/bin/env bash
# soak.sh <build-dir> [seconds] [--no-morph] [--no-effects]: a minute (by default) of sixteen playing tracks on a JACK
# dummy server at 128 frames, with its own server name and display. Prints the xruns JACK
# reported, the audio thread's allocations and locks, the machine's load and the set's save and
# load times; exits non-zero on any xrun or allocation. Run it by hand on a quiet machine (and
# on a Release build for the save and load times); CI does not run it.
set -euo pipefail
build=$1
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
soak=$build/app/source/kavra_soak
[ -x "$soak" ] || { echo "build the target kavra_soak in $build first" >&2; exit 2; }

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    display=$((300 + $$ % 300))
    Xvfb ":$display" -screen 0 1400x900x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=":$display"
    sleep 1
fi
export JACK_DEFAULT_SERVER="kavra-soak-$$" JACK_NO_AUDIO_RESERVATION=1
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 128 >"$build/soak-jack.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
    jack_lsp 2>/dev/null | grep -q system:playback_1 && break
    sleep 0.1
done
jack_lsp 2>/dev/null | grep -q system:playback_1 ||
    { echo "the JACK dummy server did not start: $(tail -n 3 "$build/soak-jack.log")" >&2; exit 2; }
"$soak" --seconds "$seconds" "$@" 2>&1 | grep -v "^JUCE v\|graph rebuilt"
