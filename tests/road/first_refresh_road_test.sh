#!/usr/bin/env bash
# A musician's first start, from outside, on the real binary: a fresh HOME with the test
# instrument in ~/.vst3; Kavra opens on the setup page; "Run First Refresh" (a real click) builds
# the library with the quor-refresh that Kavra finds beside itself; Ctrl+P, the instrument's
# bundle path typed into the chooser, Open; the instrument loads on the selected track and the
# rail's test note sounds on Kavra's JACK ports.
#
#   first_refresh_road_test.sh <Kavra> <close_window> <KavraTestSynth.vst3>
#
# Runs the same on the test build and on the README's Release build (build-release), by hand:
#   bash tests/road/first_refresh_road_test.sh build-release/app/source/Kavra_artefacts/Release/Kavra \
#       build-tests/app/source/kavra_close_window build-tests/tests/plugins/.../KavraTestSynth.vst3
# Its own JACK dummy server under a private name; exit 77 (skipped) without jackd.
set -u
kavra=$1 close_window=$2 synth=$3
source "$(dirname "$0")/road_lib.sh"

road_needs xdotool python3
road_display "$close_window"
road_jack kavra-first 256
road_install_synth "$synth"
bundle="$home/.vst3/$(basename "$synth")"

road_start_kavra

# --- The library, built by the setup page's button
index="$home/.config/Kavra/Library/index/plugin-index.json"
started=$SECONDS
click 195 150 # "Run First Refresh" on the setup page of a fresh HOME
refresh_done() { [ -f "$index" ] && ! pgrep -f "quor-refresh.*$home" >/dev/null; }
wait_for --limit 120 "the first refresh to build the library" refresh_done
grep -q "Could not find the library refresh tool" "$log" && fail "Kavra did not find quor-refresh"
[ -f "$index" ] || fail "Run First Refresh built no library"
grep -q '"product": "KavraTestSynth"' "$index" || fail "the plug-in index does not list the instrument"
echo "first refresh: library built in $((SECONDS - started)) s"

# --- Ctrl+P: the bundle's path typed into the chooser
click 600 660 # an empty spot: the main component takes the focus
before=$(rebuilds)
xdotool key ctrl+p
road_choose_file '^Load a VST3' "Ctrl+P opened no plug-in chooser" "$bundle" --open
wait_for "Kavra to rebuild its graph" rebuilt_since "$before" ||
    fail "the chosen bundle loaded nothing ($wait_failure)"
sleep 0.5

# --- It plays: the rail's test entry while Kavra's outputs are recorded
road_test_note note || fail "the instrument chosen with Ctrl+P: $recording_failure"
read -r peak sounding last <<<"$note_summary"
python3 -c "import sys; sys.exit(0 if $peak > -30 else 1)" ||
    fail "the instrument chosen with Ctrl+P did not sound (peak $peak dBFS)"
road_stop_kavra
echo "first start: refresh by the button, Ctrl+P load, test note at $peak dBFS for $sounding s"
exit 0
