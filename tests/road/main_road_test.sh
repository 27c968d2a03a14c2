#!/usr/bin/env bash
# The main road, from outside, on the real binaries: a fresh HOME with the test instrument in
# ~/.vst3; quor-refresh builds the library; Kavra starts; Browse, the Plugins tab, a tap on the
# instrument's card; the test note sounds (recorded from Kavra's JACK ports: level while it
# plays, silence after its release); a knob is turned; Ctrl+S, a name typed into the file
# chooser, Enter; the set folder holds project.json and the state file; SIGINT; Kavra again;
# the set loaded from the set panel plays the test note at the same level (within 1 dB) and
# saves the same parameter value back.
#
#   main_road_test.sh <Kavra> <quor-refresh> <close_window> <KavraTestSynth.vst3>
#
# It runs its own JACK dummy server (128 frames) under a private name; its fresh HOME gives Kavra
# an instance of its own, so a Kavra running elsewhere on the machine does not stop it. Needs
# xdotool, ImageMagick, jackd2 (jackd, jack_rec, jack_lsp) and python3. Exit 77 (skipped) without jackd.
set -u
kavra=$1 refresh=$2 close_window=$3 synth=$4
source "$(dirname "$0")/road_lib.sh"
sets="$home/Music/Kavra Rack/Sets"
set_folder="$sets/Road Set.quorrack"

road_needs xdotool import convert python3
road_display "$close_window"
road_jack kavra-road 128
road_install_synth "$synth"

# --- The library
HOME=$home "$refresh" "$home/.config/Kavra/Library" >"$work/refresh.out" 2>&1 ||
    fail "quor-refresh: $(tail -n 3 "$work/refresh.out")"
grep -q '"product": "KavraTestSynth"' "$home/.config/Kavra/Library/index/plugin-index.json" ||
    fail "the plug-in index does not list the test instrument"

# --- The application
start_kavra()
{
    road_start_kavra
    click 600 660 # an empty spot: the main component takes the focus
}

shot() { import -window "$window" "$1" 2>/dev/null; }
signature() { convert "$1" -crop "$2x$3+$4+$5" +repage -format '%#' info:; }
header_of() { signature "$1" 210 30 160 265; } # the perform panel's header text

check_note()
{
    local peak sounding last
    read -r peak sounding last <<<"$2"
    python3 -c "import sys; sys.exit(0 if $peak > -30 else 1)" ||
        fail "$1: the test note did not sound (peak $peak dBFS)"
    python3 -c "import sys; sys.exit(0 if 1.5 <= $sounding <= 2.8 else 1)" ||
        fail "$1: the note held level for $sounding s, expected about 2 s"
    python3 -c "import sys; sys.exit(0 if $last < 3.3 else 1)" ||
        fail "$1: no silence after the release (last sound at $last s)"
    echo "$1: peak $peak dBFS, level for $sounding s, silent after $last s"
}

start_kavra
shot "$work/empty.png"
empty_header=$(header_of "$work/empty.png")

# Browse, the Plugins tab, a tap on the first (only) card.
wait_rebuild()
{
    wait_for "Kavra to rebuild its graph" rebuilt_since "$1" || fail "$2 ($wait_failure)"
}
n=$(rebuilds)
click 39 $rail_browse
click 338 30
click 188 200
wait_rebuild "$n" "the card's tap loaded nothing"
sleep 0.5
shot "$work/loaded.png"
loaded_header=$(header_of "$work/loaded.png")
[ "$loaded_header" != "$empty_header" ] || fail "the perform header did not change after the load"

road_test_note first || fail "first note: $recording_failure"
check_note "first note" "$note_summary"

# Turn the Level knob (the voice row's first) up.
xdotool mousemove --sync $((origin[0] + 164)) $((origin[1] + 453)) mousedown 1 \
    mousemove --sync $((origin[0] + 164)) $((origin[1] + 420)) \
    mousemove --sync $((origin[0] + 164)) $((origin[1] + 400)) mouseup 1
sleep 0.5
click 600 660
road_test_note before || fail "after the knob: $recording_failure"
before=$note_summary
check_note "after the knob" "$before"

# Ctrl+S on an unsaved set asks where: type the name into the chooser's file box.
xdotool key ctrl+s
road_choose_file '^Save set as$' "Ctrl+S opened no \"Save set as\" chooser" "Road Set"
wait_for "the set to be saved" test -f "$set_folder/project.json" ||
    fail "no project.json in $set_folder ($wait_failure): $(ls -R "$sets" 2>&1)"
states=$(ls "$set_folder/plugin-states" 2>/dev/null | grep -c '\.vststate$')
[ "$states" = 1 ] || fail "plugin-states holds $states state files, expected 1"
grep -q '"name": "KavraTestSynth"' "$set_folder/project.json" || fail "the voice is not named"
cp "$set_folder/project.json" "$work/saved.json"
level_of() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['tracks'][0]['voice']['parameters']['p0'])" "$1"; }
saved_level=$(level_of "$work/saved.json") || fail "no Level value in the saved set"
echo "saved: $(ls "$set_folder" | tr "\n" " ")with Level $saved_level"

road_stop_kavra

# --- Again: load the set from the set panel.
start_kavra
road_load_set 273 || fail "the set panel's first row loaded nothing ($wait_failure)"
sleep 0.5
shot "$work/reloaded.png"
[ "$(header_of "$work/reloaded.png")" = "$loaded_header" ] ||
    fail "the perform header after the reload differs from the one after the load"
road_test_note after || fail "after the reload: $recording_failure"
after=$note_summary
check_note "after the reload" "$after"
python3 -c "import sys; sys.exit(0 if abs(${before%% *} - (${after%% *})) <= 1.0 else 1)" ||
    fail "the note plays at ${after%% *} dBFS after the reload, ${before%% *} before"

# Ctrl+S now writes back into the loaded folder: the value came back as it was.
road_save_again "$set_folder/project.json" || fail "Ctrl+S after the reload: $wait_failure"
reloaded_level=$(level_of "$set_folder/project.json")
python3 -c "import sys; sys.exit(0 if abs($saved_level - $reloaded_level) < 1e-6 else 1)" ||
    fail "Level $reloaded_level after the reload, $saved_level saved"
road_stop_kavra
grep -q "Quor Rack load failed\|Quor Rack save failed" "$log" && fail "a set action failed"
echo "main road: ok (Level $saved_level, note ${before%% *} / ${after%% *} dBFS)"
exit 0
