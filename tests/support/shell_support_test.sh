#!/usr/bin/env bash
# The test scripts' shared waiting (waiting.sh), display (on-own-display.sh) and recording
# (recording.sh): a wait ends as soon as its condition holds, and one that cannot end says what it
# awaited; an action a busy machine lost is made again until its result shows; a command run on
# a display of its own gets a fresh display, reachable and not the one it was given, its exit
# status comes back, and the display goes with it; the server's log counts each late cycle once,
# as the server's, the recorder's or Kavra's; a recording is made again only when something
# outside Kavra spoilt it (the server and the recorder were late, the recorder did not connect,
# the press never reached Kavra), a silent one that nothing outside explains fails at once,
# naming Kavra and its own lateness, and one that the log cannot judge says so.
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

# --- missed_ms: one case per line: the server's log | its period in ms | the sound it missed,
# in ms: the server's, the recorder's, Kavra's
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rec_late="JackEngine::XRun: client = jackrec was not finished, state = Running\n"
kavra_late="JackEngine::XRun: client = JUCEJack was not finished, state = Triggered\n"
stalled="JackAudioDriver::ProcessGraphAsyncMaster: Process error\n"
# Kavra's client stopped 2.6 s in its process callback with the recorder after it, as jackd 1.9.21
# logged it: at 1024 frames (21.3 ms) both are named every cycle, twice in one cycle now and then;
# at 256 frames (5.3 ms) every 96 cycles, when the server starts the graph afresh, and the
# driver's small lateness comes between.
rec_after="JackEngine::XRun: client = jackrec was not finished, state = Triggered\n"
both_named="${kavra_late}${rec_after}"
kavra_stopped="JackEngine::XRun: client = JUCEJack was not finished, state = Running\n${rec_after}"
# repeat <times> <lines>
repeat() { for ((i = 0; i < $1; i++)); do printf "%s" "$2"; done; }
kavra_stopped_1024="${kavra_stopped}${stalled}$(repeat 120 "${both_named}${stalled}")"
kavra_stopped_1024+="${both_named}${both_named}${stalled}"
kavra_stopped_256="${kavra_stopped}$(repeat 96 "$stalled")$(repeat 2 "${both_named}$(repeat 96 "$stalled")")"
kavra_stopped_256+="JackTimedDriver::Process XRun = 115 usec\n$(repeat 2 "${both_named}$(repeat 96 "$stalled")")"
while IFS='|' read -r name lines period ms; do
    printf "%b" "$lines" >"$scratch/jack.log"
    check "missed ms: $name" "$(missed_ms "$scratch/jack.log" "$period")" "$ms"
done <<LINES
a quiet server|jackdmp 1.9.21\nJACK server starting in non-realtime mode\n|2.7|0 0 0
woken a few microseconds late|JackTimedDriver::Process XRun = 6 usec\nJackTimedDriver::Process XRun = 19 usec\n|2.7|0 0 0
the driver behind its clock|JackTimedDriver::Process XRun = 10001 usec\nJackTimedDriver::Process XRun = 250000 usec\n|2.7|260 0 0
late lines that are the recorder's or Kavra's only|${kavra_late}${stalled}${rec_late}${stalled}|21.3|0 21 21
one cycle with both clients named and the driver late: once, Kavra's|${rec_late}${kavra_late}${stalled}JackTimedDriver::Process XRun = 1500 usec\n|21.3|0 0 21
one cycle listed as a stall and as the driver's lateness: once|${stalled}JackTimedDriver::Process XRun = 30000 usec\n|21.3|30 0 0
a stall's later cycles are its first one's|${rec_late}${stalled}${stalled}${stalled}|2.7|0 8 0
a stall no client was named for is the server's|JackTimedDriver::Process XRun = 12 usec\n${stalled}${stalled}${kavra_late}${stalled}|10|20 0 10
Kavra stopped 2.6 s at 1024 frames, named every cycle: Kavra's|${kavra_stopped_1024}|21.333|0 0 2623
Kavra stopped 2.6 s at 256 frames, named every half second: Kavra's|${kavra_stopped_256}|5.333|0 0 2559
a recorder late after Kavra's stall is the recorder's|${kavra_stopped}${stalled}${rec_late}${stalled}|10|0 10 10
LINES
check "missed ms: no log" "$(missed_ms "$scratch/none.log" 2.7)" "0 0 0"
printf "%b" "${stalled}${rec_late}${stalled}" >"$scratch/jack.log"
check "missed ms: from the second line" "$(missed_ms "$scratch/jack.log" 10 2)" "0 10 0"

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

# --- record_outputs, with stand-ins for jack_rec and jack_lsp that play the takes the test gives,
# one for each recording, and a command in place of the rail's Test entry that writes what Kavra
# and the server would have logged; the server runs at 48000 Hz with a period of 1024 (21.3 ms).
# A take names what the recording holds, then what happened:
#   tone, silence     what the recorder writes; the press reached Kavra (its log says so)
#   -lost             the press never reached Kavra: no line in its log
#   -starved          the server's log says its driver fell 1500 ms behind meanwhile: most of the
#                     2 s note
#   -stalled          the server's log says its driver fell 260 ms behind meanwhile
#   -hiccup           the server's log says its driver fell 100 ms behind meanwhile
#   -kavralate        the server's log says Kavra's client was late for 20 cycles (426 ms)
#   -kavrastopped     the server's log says Kavra's client was stopped for 2.6 s, named in every
#                     cycle (2623 ms)
#   -recstarved       the server's log says the recorder was late for 60 cycles (1279 ms)
#   -reclate          the server's log says the recorder was late for 20 cycles (426 ms)
#   -reconce          the server's log says the recorder was late for one cycle (21 ms)
#   -nonrt            the server runs without realtime scheduling
#   -busy             the server's log shows a busy machine without realtime scheduling: the
#                     driver a few ms behind now and then, the recorder late in two cycles
#   unconnected       the recorder could not connect its ports, and no press was made
mkdir "$scratch/bin"
cat >"$scratch/bin/jack_rec" <<'REC'
#!/usr/bin/env bash
made=$(($(cat "$TAKES.made") + 1))
echo "$made" >"$TAKES.made"
take=$(sed -n "${made}p" "$TAKES")
[ "$take" = unconnected ] && { echo "cannot connect input port jackrec:input1 to $5"; exit 1; }
touch "$TAKES.connected"
sleep 1 # as long as it was asked to record: the note is played meanwhile
cp "$TAKES.${take%%-*}.wav" "$2"
rm "$TAKES.connected"
REC
cat >"$scratch/bin/jack_lsp" <<'LSP'
#!/usr/bin/env bash
[ -f "$TAKES.connected" ] && printf "jackrec:input2\n   JUCEJack:out_2\n"
exit 0
LSP
printf '#!/bin/sh\necho 1024\n' >"$scratch/bin/jack_bufsize"
printf '#!/bin/sh\necho 48000\n' >"$scratch/bin/jack_samplerate"
chmod +x "$scratch/bin/"*
export TAKES="$scratch/takes"
python3 - "$TAKES" <<'PY'
import struct, sys, wave
for take, level in (("tone", 1000), ("silence", 0)):
    with wave.open("%s.%s.wav" % (sys.argv[1], take), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(struct.pack("<2h", level, 0) * 800)
PY
record_pause=0
presses=0
# stall_of <cycles> <whose>: the server's log of a stall that many cycles long, naming a client.
stall_of()
{
    printf "%b" "$2"
    for ((cycle = 0; cycle < $1; cycle++)); do printf "%b" "$stalled"; done
}
press_test()
{
    local take
    take=$(sed -n "$(cat "$TAKES.made")p" "$TAKES")
    presses=$((presses + 1))
    in_take() { [[ $take == *-$1* ]]; }
    in_take lost || echo "$test_note_line" >>"$scratch/kavra.log"
    {
        in_take nonrt && echo "JACK server starting in non-realtime mode"
        in_take starved && echo "JackTimedDriver::Process XRun = 1500000 usec"
        in_take stalled && echo "JackTimedDriver::Process XRun = 260000 usec"
        in_take hiccup && echo "JackTimedDriver::Process XRun = 100000 usec"
        in_take kavralate && stall_of 20 "$kavra_late"
        in_take kavrastopped && printf "%b" "$kavra_stopped_1024"
        in_take recstarved && stall_of 60 "$rec_late"
        in_take reclate && stall_of 20 "$rec_late"
        in_take reconce && stall_of 1 "$rec_late"
        in_take busy && printf "%b" "JackTimedDriver::Process XRun = 2526 usec\n${rec_after}\
${stalled}JackTimedDriver::Process XRun = 10334 usec\n${rec_late}${stalled}\
JackTimedDriver::Process XRun = 4621 usec\n"
    } >>"$scratch/jack.log"
    return 0
}
# One case per line: the takes | recordings made | presses made | exit status | the recording
# that stands | the last line said on stderr, or $recording_failure when it failed
while IFS='|' read -r name takes made pressed status last said; do
    : >"$scratch/jack.log"
    echo "JUCE v7.0.5" >"$scratch/kavra.log"
    echo 0 >"$TAKES.made"
    printf "%s\n" $takes >"$TAKES"
    presses=0
    PATH="$scratch/bin:$PATH" record_outputs "$scratch/note.wav" 1 "$scratch/jack.log" \
        "$scratch/kavra.log" press_test 2>"$scratch/said"
    check "record_outputs: $name: status" "$?" "$status"
    check "record_outputs: $name: recordings made" "$(cat "$TAKES.made")" "$made"
    check "record_outputs: $name: presses made" "$presses" "$pressed"
    cmp -s "$scratch/note.wav" "$TAKES.tone.wav" && got=tone || got=silence
    check "record_outputs: $name: the one that stands" "$got" "$last"
    [ "$status" = 0 ] && got=$(tail -n 1 "$scratch/said") || got=$recording_failure
    check "record_outputs: $name: what it says" "$got" "$said"
done <<'LINES'
sound at once|tone|1|1|0|tone|
silent by Kavra: fails at once|silence tone|1|1|1|silence|note.wav holds no sound, though Kavra played the test note (its log says so), the recorder had connected before it and the server and the recorder were late for only 0 ms of it: Kavra lost the note (recording 1)
silent by Kavra after a lost press|silence-lost silence|2|2|1|silence|note.wav holds no sound, though Kavra played the test note (its log says so), the recorder had connected before it and the server and the recorder were late for only 0 ms of it: Kavra lost the note (recording 2)
the press never reached Kavra|silence-lost tone|2|2|0|tone|note.wav: it holds no sound, and the test note never reached Kavra; recording again
silent by Kavra though the server hiccuped|silence-hiccup tone|1|1|1|silence|note.wav holds no sound, though Kavra played the test note (its log says so), the recorder had connected before it and the server and the recorder were late for only 100 ms of it: Kavra lost the note (recording 1)
silent by Kavra though the server missed a quarter second|silence-stalled tone|1|1|1|silence|note.wav holds no sound, though Kavra played the test note (its log says so), the recorder had connected before it and the server and the recorder were late for only 260 ms of it: Kavra lost the note (recording 1)
silent by a server stalled for most of the note|silence-starved tone|2|2|0|tone|note.wav: the server missed 1500 ms of it; recording again
the recorder never connected|unconnected tone|2|1|0|tone|note.wav: the recorder ended before it connected (cannot connect input port jackrec:input1 to JUCEJack:out_1); recording again
260 ms missed, then sound|tone-stalled tone|2|2|0|tone|note.wav: the server missed 260 ms of it; recording again
starved every time|tone-stalled tone-stalled tone-stalled tone-stalled|4|4|0|tone|note.wav: the server missed 260 ms of it, in each of 4 recordings; the last one stands
the press lost every time|silence-lost silence-lost silence-lost silence-lost|4|4|1|silence|note.wav: it holds no sound, and the test note never reached Kavra, in each of 4 recordings
silent with Kavra late: fails at once, naming Kavra|silence-kavralate tone|1|1|1|silence|note.wav holds no sound, though Kavra played the test note (its log says so), the recorder had connected before it and the server and the recorder were late for only 0 ms of it: Kavra lost the note, and Kavra's own JACK client was late for 426 ms of it (recording 1)
silent with Kavra stopped 2.6 s, named every cycle: fails at once, naming Kavra|silence-kavrastopped tone|1|1|1|silence|note.wav holds no sound, though Kavra played the test note (its log says so), the recorder had connected before it and the server and the recorder were late for only 0 ms of it: Kavra lost the note, and Kavra's own JACK client was late for 2623 ms of it (recording 1)
sound with Kavra late|tone-kavralate|1|1|0|tone|
silent by Kavra though the recorder was late for 426 ms|silence-reclate tone|1|1|1|silence|note.wav holds no sound, though Kavra played the test note (its log says so), the recorder had connected before it and the server and the recorder were late for only 426 ms of it: Kavra lost the note (recording 1)
silent with the recorder late for most of the note|silence-recstarved tone|2|2|0|tone|note.wav: the recorder was late for 1279 ms of it; recording again
silent with the recorder late for most of the note every time: cannot be judged|silence-recstarved silence-recstarved silence-recstarved silence-recstarved|4|4|2|silence|note.wav cannot be judged: it holds no sound, and the recorder was late for 1279 ms of it, in each of 4 recordings
without realtime, silent with the recorder late once: fails, naming Kavra|silence-reconce-nonrt tone|1|1|1|silence|note.wav holds no sound, though Kavra played the test note (its log says so), the recorder had connected before it and the server and the recorder were late for only 21 ms of it: Kavra lost the note (recording 1)
without realtime, the recorder late once while Kavra stopped 2.6 s: fails, naming Kavra|silence-reconce-kavrastopped-nonrt tone|1|1|1|silence|note.wav holds no sound, though Kavra played the test note (its log says so), the recorder had connected before it and the server and the recorder were late for only 21 ms of it: Kavra lost the note, and Kavra's own JACK client was late for 2623 ms of it (recording 1)
without realtime, a muted track on a busy machine: fails, naming Kavra|silence-busy-nonrt tone|1|1|1|silence|note.wav holds no sound, though Kavra played the test note (its log says so), the recorder had connected before it and the server and the recorder were late for only 44 ms of it: Kavra lost the note (recording 1)
without realtime, silent with only Kavra late: fails, naming Kavra|silence-kavralate-nonrt tone|1|1|1|silence|note.wav holds no sound, though Kavra played the test note (its log says so), the recorder had connected before it and the server and the recorder were late for only 0 ms of it: Kavra lost the note, and Kavra's own JACK client was late for 426 ms of it (recording 1)
without realtime, silent with the recorder late for most of the note every time: cannot be judged|silence-recstarved-nonrt silence-recstarved-nonrt silence-recstarved-nonrt silence-recstarved-nonrt|4|4|2|silence|note.wav cannot be judged: it holds no sound, and the recorder was late for 1279 ms of it, on a server without realtime scheduling, in each of 4 recordings
without realtime, sound with the recorder late once|tone-reconce-nonrt|1|1|0|tone|
LINES

[ $failures = 0 ] || exit 1
echo "waiting, own displays and recordings: ok"
