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
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
home="$work/home"
log="$home/log"
sets="$home/Music/Kavra Rack/Sets"
set_folder="$sets/Road Set.quorrack"
app_pid="" jack_pid="" xvfb_pid=""

fail()
{
    echo "FAIL: $*"
    [ -f "$log" ] && { echo "--- application log"; tail -n 30 "$log"; }
    exit 1
}

cleanup()
{
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

for tool in xdotool import convert python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"
done
command -v jackd >/dev/null || { echo "no jackd: skipped"; exit 77; }

# A display: the one the test run gives, else our own.
if [ -z "${DISPLAY:-}" ]; then
    Xvfb :$((200 + $$ % 300)) -screen 0 1400x900x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:$((200 + $$ % 300))
    sleep 1
fi
"$close_window" --prepare || fail "cannot reach the X display $DISPLAY"

# Our own JACK server, so that no other client named like Kavra's shares it.
export JACK_DEFAULT_SERVER="kavra-road-$$" JACK_NO_AUDIO_RESERVATION=1
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 128 >"$work/jack.log" 2>&1 &
jack_pid=$!
for _ in $(seq 1 50); do
    jack_lsp 2>/dev/null | grep -q system:playback_1 && break
    sleep 0.1
done
jack_lsp 2>/dev/null | grep -q system:playback_1 || fail "the JACK dummy server did not start"

mkdir -p "$home/.vst3"
cp -r "$synth" "$home/.vst3/" || fail "cannot copy the test instrument"

# --- The library
HOME=$home "$refresh" "$home/.config/Kavra/Library" >"$work/refresh.out" 2>&1 ||
    fail "quor-refresh: $(tail -n 3 "$work/refresh.out")"
grep -q '"product": "KavraTestSynth"' "$home/.config/Kavra/Library/index/plugin-index.json" ||
    fail "the plug-in index does not list the test instrument"

# --- The application
start_kavra()
{
    HOME=$home "$kavra" >>"$log" 2>&1 &
    app_pid=$!
    window=""
    for _ in $(seq 1 300); do
        window=$(xdotool search --onlyvisible --name '^Kavra$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2>/dev/null || fail "Kavra ended before its window appeared"
        sleep 0.1
    done
    [ -n "$window" ] || fail "no Kavra window"
    sleep 1
    origin=($(xdotool getwindowgeometry "$window" |
        sed -n 's/.*Position: *\([0-9-]*\),\([0-9-]*\).*/\1 \2/p'))
    click 600 660 # an empty spot: the main component takes the focus
}

stop_kavra()
{
    kill -INT "$app_pid"
    for _ in $(seq 1 100); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "Kavra still running 10 s after SIGINT"
    wait "$app_pid" 2>/dev/null
    app_pid=""
}

click() { xdotool mousemove --sync $((origin[0] + $1)) $((origin[1] + $2)) click 1; sleep 0.3; }
shot() { import -window "$window" "$1" 2>/dev/null; }
signature() { convert "$1" -crop "$2x$3+$4+$5" +repage -format '%#' info:; }
header_of() { signature "$1" 210 30 160 265; } # the perform panel's header text

# The rail's entries, top group from the top and bottom group from the bottom.
rail_browse=232 rail_set=356 rail_test=574

# Records Kavra's two outputs for 4 s while the rail's Test entry plays the 2 s test note;
# prints "PEAK_DB SOUNDING_SECONDS LAST_SOUND_SECOND".
test_note()
{
    jack_rec -f "$work/$1.wav" -d 4 JUCEJack:out_1 JUCEJack:out_2 >/dev/null 2>&1 &
    local rec=$!
    sleep 0.5
    click 39 $rail_test
    wait "$rec"
    python3 "$here/level.py" "$work/$1.wav" --summary
}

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
rebuilds() { grep -c "graph rebuilt" "$log"; }
wait_rebuild()
{
    for _ in $(seq 1 100); do
        [ "$(rebuilds)" -gt "$1" ] && return 0
        sleep 0.1
    done
    fail "$2"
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

check_note "first note" "$(test_note first)"

# Turn the Level knob (the voice row's first) up.
xdotool mousemove --sync $((origin[0] + 164)) $((origin[1] + 453)) mousedown 1 \
    mousemove --sync $((origin[0] + 164)) $((origin[1] + 420)) \
    mousemove --sync $((origin[0] + 164)) $((origin[1] + 400)) mouseup 1
sleep 0.5
click 600 660
before=$(test_note before)
check_note "after the knob" "$before"

# Ctrl+S on an unsaved set asks where: type the name into the chooser's file box.
xdotool key ctrl+s
dialog=""
for _ in $(seq 1 50); do
    dialog=$(xdotool search --onlyvisible --name '^Save set as$' 2>/dev/null | head -n 1)
    [ -n "$dialog" ] && break
    sleep 0.1
done
[ -n "$dialog" ] || fail "Ctrl+S opened no \"Save set as\" chooser"
sleep 0.5
dpos=($(xdotool getwindowgeometry "$dialog" |
    sed -n 's/.*Position: *\([0-9-]*\),\([0-9-]*\).*/\1 \2/p'))
dsize=($(xdotool getwindowgeometry "$dialog" | sed -n 's/.*Geometry: *\([0-9]*\)x\([0-9]*\).*/\1 \2/p'))
# The file box runs along the dialog's bottom, above its buttons.
xdotool mousemove --sync $((dpos[0] + dsize[0] / 2)) $((dpos[1] + dsize[1] - 63)) click 1
xdotool key ctrl+a
xdotool type --delay 20 "Road Set"
xdotool key Return
for _ in $(seq 1 50); do
    [ -f "$set_folder/project.json" ] && break
    sleep 0.1
done
[ -f "$set_folder/project.json" ] || fail "no project.json in $set_folder: $(ls -R "$sets" 2>&1)"
states=$(ls "$set_folder/plugin-states" 2>/dev/null | grep -c '\.vststate$')
[ "$states" = 1 ] || fail "plugin-states holds $states state files, expected 1"
grep -q '"name": "KavraTestSynth"' "$set_folder/project.json" || fail "the voice is not named"
cp "$set_folder/project.json" "$work/saved.json"
level_of() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['tracks'][0]['voice']['parameters']['p0'])" "$1"; }
saved_level=$(level_of "$work/saved.json") || fail "no Level value in the saved set"
echo "saved: $(ls "$set_folder" | tr "\n" " ")with Level $saved_level"

stop_kavra

# --- Again: load the set from the set panel.
start_kavra
click 39 $rail_set
n=$(rebuilds)
click 588 273 # the first saved set's row
wait_rebuild "$n" "the set panel's row loaded nothing"
sleep 0.5
shot "$work/reloaded.png"
[ "$(header_of "$work/reloaded.png")" = "$loaded_header" ] ||
    fail "the perform header after the reload differs from the one after the load"
after=$(test_note after)
check_note "after the reload" "$after"
python3 -c "import sys; sys.exit(0 if abs(${before%% *} - (${after%% *})) <= 1.0 else 1)" ||
    fail "the note plays at ${after%% *} dBFS after the reload, ${before%% *} before"

# Ctrl+S now writes back into the loaded folder: the value came back as it was.
xdotool key ctrl+s
sleep 1
reloaded_level=$(level_of "$set_folder/project.json")
python3 -c "import sys; sys.exit(0 if abs($saved_level - $reloaded_level) < 1e-6 else 1)" ||
    fail "Level $reloaded_level after the reload, $saved_level saved"
stop_kavra
grep -q "Quor Rack load failed\|Quor Rack save failed" "$log" && fail "a set action failed"
echo "main road: ok (Level $saved_level, note ${before%% *} / ${after%% *} dBFS)"
exit 0
