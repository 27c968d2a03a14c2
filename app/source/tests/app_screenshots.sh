#!/usr/bin/env bash
# app_screenshots.sh <folder> <debug-build-dir>: the running application's pages,
# workspaces and overlays as PNG files in <folder>, for a person to look at. Needs the test
# display (and the JACK server for a running transport strip); scripts/screenshots.sh runs it.
# The library is first built from the test plug-ins by pressing "Run First Refresh", so the
# browsers show cards. Points are in the window's own coordinates at 1100 x 680.
source "$(dirname "$0")/app_test_lib.sh"
out=$1
build=$2
app_setup "$build/app/source/Kavra_artefacts/Debug/Kavra" "$build/app/source/kavra_close_window"
mkdir -p "$app_home/.vst3"
for name in KavraTestSynth KavraTestGain; do
    cp -r "$build/tests/plugins/${name}_artefacts/Debug/VST3/$name.vst3" "$app_home/.vst3/"
done

app_start
app_wait_window
shoot() { sleep 0.8; xdotool mousemove 1500 1000; sleep 0.2; app_shot "$out/app-$1.png"; echo "app-$1.png"; }
rail() { app_click 39 $((16 + 62 * $1 + 30)); }

shoot setup-first-start
app_click 195 150 # "Run First Refresh"
for _ in $(seq 1 600); do
    [ -f "$app_home/.config/Kavra/Library/index/browser-index.json" ] && break
    sleep 0.2
done
sleep 1
shoot setup-after-refresh

rail 0; shoot perform
app_click 141 325; shoot source-picker # "+ source"
app_click 1000 650                      # outside every card: cancel
rail 1; shoot sequence
rail 2; shoot session
rail 3; shoot browse-presets
app_click 338 30; shoot browse-plugins # the "Plugins" tab
app_click 388 200; shoot perform-instrument # the second card, KavraTestSynth, into the voice
rail 4; shoot edit
rail 5; shoot set-panel
app_click 1000 660 # outside: cancel
app_stop_within 6
