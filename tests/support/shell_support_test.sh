#!/usr/bin/env bash
# The test scripts' shared waiting (waiting.sh), display (on-own-display.sh) and recording
# (recording.sh): a wait ends as soon as its condition holds, and one that cannot end says what it
# awaited; an action a busy machine lost is made again until its result shows; a command run on
# a display of its own gets a fresh display, reachable and not the one it was given, its exit
# status comes back, and the display goes with it; a recording made while the JACK server lost
# sound to missed cycles, or one that holds no sound, is made again.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/waiting.sh"
source "$here/recording.sh"
failures=0
check()
{
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: got \"$2\", expected \"$3\""
        failures=$((failures + 1))
    fi
}

# --- wait_for: one case per line: arguments | exit status | $wait_failure
tries=0
third_try() { tries=$((tries + 1)); [ $tries -ge 3 ]; }
sleep 30 &
living=$!
sleep 0 &
ended=$!
wait "$ended"
while IFS='|' read -r name args status message; do
    tries=0
    start=$SECONDS
    eval "wait_for $args"
    check "$name: status" "$?" "$status"
    check "$name: message" "$wait_failure" "$message"
    [ $((SECONDS - start)) -le 3 ] || check "$name: ended after" "$((SECONDS - start)) s" "at most 3 s"
done <<LINES
holds at once|"the truth" true|0|
holds at the third try|--while $living "the third try" third_try|0|
never holds|--limit 1 "the sky to fall" false|1|timed out after 1 s waiting for the sky to fall
the process ended first|--while $ended "a window" false|1|process $ended ended while waiting for a window
LINES
kill "$living"

# --- act_until: one case per line: arguments | exit status | presses made | $wait_failure
presses=0
press() { presses=$((presses + 1)); }
pressed() { [ $presses -ge "$1" ]; }
while IFS='|' read -r name args status made message; do
    presses=0
    start=$SECONDS
    eval "act_until $args"
    check "$name: status" "$?" "$status"
    check "$name: presses" "$presses" "$made"
    check "$name: message" "$wait_failure" "$message"
    [ $((SECONDS - start)) -le 3 ] || check "$name: ended after" "$((SECONDS - start)) s" "at most 3 s"
done <<LINES
the first press holds|"the light" press -- pressed 1|0|1|
the second press holds|--limit 1 "the light" press -- pressed 2|0|2|
no press holds|--tries 2 --limit 1 "the light" press -- false|1|2|the light did not happen after 2 tries of 1 s
LINES

# --- on-own-display.sh
if command -v Xvfb >/dev/null && command -v xdpyinfo >/dev/null; then
    given=${DISPLAY:-none}
    own=$("$here/on-own-display.sh" bash -c 'xdpyinfo >/dev/null && echo "$DISPLAY"')
    check "the command's display is reachable" "$?" 0
    [ -n "$own" ] && [ "$own" != "$given" ] ||
        check "a display of its own" "$own" "not $given"
    DISPLAY=$own xdpyinfo >/dev/null 2>&1
    check "the display is gone after the command" "$?" 1
    "$here/on-own-display.sh" bash -c 'exit 7'
    check "the command's exit status" "$?" 7
else
    echo "no Xvfb or xdpyinfo: on-own-display.sh not checked"
fi

# --- missed_ms: one case per line: the server's log | its period in ms | the sound it missed, ms
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
while IFS='|' read -r name lines period ms; do
    printf "%b" "$lines" >"$scratch/jack.log"
    check "missed ms: $name" "$(missed_ms "$scratch/jack.log" "$period")" "$ms"
done <<'LINES'
a quiet server|jackdmp 1.9.21\nJACK server starting in non-realtime mode\n|2.7|0
woken a few microseconds late|JackTimedDriver::Process XRun = 6 usec\nJackTimedDriver::Process XRun = 19 usec\n|2.7|0
woken late|JackTimedDriver::Process XRun = 10001 usec\nJackTimedDriver::Process XRun = 250000 usec\n|2.7|260
clients that did not finish|JackEngine::XRun: client = JUCEJack was not finished, state = Triggered\nJackAudioDriver::ProcessGraphAsyncMaster: Process error\nJackEngine::XRun: client = jackrec was not finished, state = Running\n|21.3|42
LINES
check "missed ms: no log" "$(missed_ms "$scratch/none.log" 2.7)" 0

# --- period_ms, from a real dummy server of the test's own
if command -v jackd >/dev/null; then
    export JACK_DEFAULT_SERVER="kavra-support-$$"
    start_jack_dummy 44100 64 "$scratch/server.log" || check "a JACK dummy server" "$wait_failure" ""
    check "period_ms at 44100 Hz, 64 frames" "$(period_ms)" 1.45125
    kill "$jack_pid"
    wait "$jack_pid" 2>/dev/null
    check "period_ms without a server" "$(period_ms)" 0
else
    echo "no jackd: period_ms not checked"
fi

# --- record_outputs, with a recorder in jack_rec's place that writes what the test gives (a
# tone or silence), and a note played by a command that can report a late wake-up.
mkdir "$scratch/bin"
cat >"$scratch/bin/jack_rec" <<'REC'
#!/usr/bin/env bash
sleep 1 # as long as it was asked to record: the note is played meanwhile
python3 -c '
import struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(8000)
    w.writeframes(struct.pack("<2h", 1000 if sys.argv[2] == "tone" else 0, 0) * 800)
' "$2" "$(cat "$RECORDED")"
REC
chmod +x "$scratch/bin/jack_rec"
export RECORDED="$scratch/recorded"
record_pause=0
# play: the next recording holds the next take ("tone" or "silence"); "-late" also reports in
# the server's log a wake-up 260 ms late.
play()
{
    local take=${takes[$played]}
    played=$((played + 1))
    echo "${take%-late}" >"$RECORDED"
    [ "$take" = "${take%-late}" ] ||
        echo "JackTimedDriver::Process XRun = 260000 usec" >>"$scratch/jack.log"
}
while IFS='|' read -r name sounds made last; do
    : >"$scratch/jack.log"
    read -r -a takes <<<"$sounds"
    played=0
    PATH="$scratch/bin:$PATH" record_outputs "$scratch/note.wav" 1 "$scratch/jack.log" play \
        2>"$scratch/said" || { cat "$scratch/said"; exit 1; }
    check "record_outputs: $name: recordings made" "$played" "$made"
    wav_is_silent "$scratch/note.wav" && got=silence || got=tone
    check "record_outputs: $name: the one that stands" "$got" "$last"
done <<'LINES'
sound at once|tone|1|tone
silence, then sound|silence tone|2|tone
260 ms missed, then sound|tone-late tone|2|tone
starved every time|tone-late tone-late tone-late tone-late|4|tone
LINES
check "record_outputs: what it says when every recording starved" "$(tail -n 1 "$scratch/said")" \
    "note.wav: the server missed 260 ms of it, in each of 4 recordings; the last one stands"

[ $failures = 0 ] || exit 1
echo "waiting, own displays and recordings: ok"
