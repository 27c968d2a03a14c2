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

source "$(dirname "$0")/../tests/support/waiting.sh"
if [ -z "${DISPLAY:-}" ]; then
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$display_file" \
        >/dev/null 2>&1 &
    pids+=($!)
    wait_for --while "$!" "Xvfb to open a display" test -s "$display_file" ||
        { echo "$wait_failure" >&2; exit 2; }
    export DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"
fi
export JACK_DEFAULT_SERVER="kavra-soak-$$"
jack_started=1
start_jack_dummy 48000 128 "$build/soak-jack.log" || jack_started=""
pids+=("$jack_pid")
[ -n "$jack_started" ] || { echo "$wait_failure" >&2; exit 2; }
"$soak" --seconds "$seconds" "$@" 2>&1 | grep -v "^JUCE v\|graph rebuilt"
