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
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
home="$work/home"
log="$home/log"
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

for tool in xdotool python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"
done
command -v jackd >/dev/null || { echo "no jackd: skipped"; exit 77; }

if [ -z "${DISPLAY:-}" ]; then
    Xvfb :$((200 + $$ % 300)) -screen 0 1400x900x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:$((200 + $$ % 300))
    sleep 1
fi
"$close_window" --prepare || fail "cannot reach the X display $DISPLAY"

export JACK_DEFAULT_SERVER="kavra-first-$$" JACK_NO_AUDIO_RESERVATION=1
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 256 >"$work/jack.log" 2>&1 &
jack_pid=$!
for _ in $(seq 1 150); do
    jack_lsp 2>/dev/null | grep -q system:playback_1 && break
    sleep 0.1
done
jack_lsp 2>/dev/null | grep -q system:playback_1 ||
    fail "the JACK dummy server did not start: $(tail -n 5 "$work/jack.log")"

mkdir -p "$home/.vst3"
cp -r "$synth" "$home/.vst3/" || fail "cannot copy the test instrument"
bundle="$home/.vst3/$(basename "$synth")"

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
click() { xdotool mousemove --sync $((origin[0] + $1)) $((origin[1] + $2)) click 1; sleep 0.3; }

# --- The library, built by the setup page's button
index="$home/.config/Kavra/Library/index/plugin-index.json"
started=$SECONDS
click 195 150 # "Run First Refresh" on the setup page of a fresh HOME
for _ in $(seq 1 1200); do
    [ -f "$index" ] && ! pgrep -f "quor-refresh.*$home" >/dev/null && break
    sleep 0.1
done
grep -q "Could not find the library refresh tool" "$log" && fail "Kavra did not find quor-refresh"
[ -f "$index" ] || fail "Run First Refresh built no library"
grep -q '"product": "KavraTestSynth"' "$index" || fail "the plug-in index does not list the instrument"
echo "first refresh: library built in $((SECONDS - started)) s"

# --- Ctrl+P: the bundle's path typed into the chooser
click 600 660 # an empty spot: the main component takes the focus
rebuilds() { grep -c "graph rebuilt" "$log"; }
before=$(rebuilds)
xdotool key ctrl+p
dialog=""
for _ in $(seq 1 50); do
    dialog=$(xdotool search --onlyvisible --name '^Load a VST3' 2>/dev/null | head -n 1)
    [ -n "$dialog" ] && break
    sleep 0.1
done
[ -n "$dialog" ] || fail "Ctrl+P opened no plug-in chooser"
sleep 0.5
dpos=($(xdotool getwindowgeometry "$dialog" |
    sed -n 's/.*Position: *\([0-9-]*\),\([0-9-]*\).*/\1 \2/p'))
dsize=($(xdotool getwindowgeometry "$dialog" | sed -n 's/.*Geometry: *\([0-9]*\)x\([0-9]*\).*/\1 \2/p'))
# JUCE's dialog: the name box runs along the bottom above the buttons; Open is the right one.
xdotool mousemove --sync $((dpos[0] + dsize[0] / 2)) $((dpos[1] + dsize[1] - 63)) click 1
xdotool key ctrl+a
xdotool type --delay 20 "$bundle"
xdotool key Return
sleep 0.5
xdotool mousemove --sync $((dpos[0] + dsize[0] - 55)) $((dpos[1] + dsize[1] - 23)) click 1
for _ in $(seq 1 100); do
    [ "$(rebuilds)" -gt "$before" ] && break
    sleep 0.1
done
[ "$(rebuilds)" -gt "$before" ] || fail "the chosen bundle loaded nothing"
sleep 0.5

# --- It plays: the rail's test entry while Kavra's outputs are recorded
jack_rec -f "$work/note.wav" -d 4 JUCEJack:out_1 JUCEJack:out_2 >/dev/null 2>&1 &
rec=$!
sleep 0.5
click 39 574 # the rail's Test entry
wait "$rec"
read -r peak sounding last <<<"$(python3 "$here/level.py" "$work/note.wav" --summary)"
python3 -c "import sys; sys.exit(0 if $peak > -30 else 1)" ||
    fail "the instrument chosen with Ctrl+P did not sound (peak $peak dBFS)"
kill -INT "$app_pid"
for _ in $(seq 1 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "Kavra still running 10 s after SIGINT"
app_pid=""
echo "first start: refresh by the button, Ctrl+P load, test note at $peak dBFS for $sounding s"
exit 0
