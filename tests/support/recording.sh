# Sourced by the test scripts that record Kavra's outputs from a JACK dummy server, on a machine
# that may be busy with other work. A recording is worth judging only when it holds sound and
# the server lost next to none of it to cycles it missed. Without realtime scheduling a loaded
# machine starves the audio: a cycle that a client did not finish in time is left silent, and a
# server woken late runs the cycles it missed back to back, so the sound no longer lines up with
# the wall clock that times the test note. Such a recording is made again.
#
#   record_outputs <wav> <seconds> <jack log> <command...>
#       records Kavra's two outputs into <wav> for <seconds> while the command runs (from half a
#       second into the recording: it plays the note). A recording that holds no sound, or lost
#       more than $starved_ms ms of sound to the server's missed cycles (see missed_ms), is made
#       again, up to $record_attempts times, $record_pause s apart; the last one stands. Each
#       retake is said on stderr, with why.
#   missed_ms <jack log> <period ms>
#       how many milliseconds of sound the server's log reports missed so far: a period for each
#       cycle that a client did not finish in time, and the time by which the server woke late.
#       (A non-realtime server misses a few cycles now and then on any machine.)
#   period_ms                   the running server's period in milliseconds
#   wav_is_silent <wav>         true when every sample of the recording is zero, or there is none

record_attempts=4
record_pause=2 # seconds between recordings: what a lost one played has ended
# A quarter of a second: a busy machine's server misses 100 to 200 ms of a 4 s recording at 128
# frames, which shifts no level window far; the pitch measures take the median of windows.
starved_ms=250

missed_ms()
{
    [ -f "$1" ] || { echo 0; return; }
    awk -v period="$2" '
        /was not finished/ { missed += period }
        /JackTimedDriver::Process XRun = [0-9]+ usec/ { missed += $(NF - 1) / 1000 }
        END { printf "%d\n", missed }' "$1"
}

period_ms()
(
    # Never a server of their own: without a server, no period.
    export JACK_NO_START_SERVER=1
    frames=$(timeout 10 jack_bufsize 2>/dev/null | grep -x "[0-9]*")
    rate=$(timeout 10 jack_samplerate 2>/dev/null | grep -x "[0-9]*")
    awk -v f="${frames:-0}" -v r="${rate:-0}" 'BEGIN { print (r > 0 ? 1000 * f / r : 0) }'
)

wav_is_silent()
{
    python3 - "$1" <<'PY'
import sys, wave
try:
    with wave.open(sys.argv[1]) as w:
        frames = w.readframes(w.getnframes())
except (OSError, EOFError, wave.Error):
    frames = b""  # no recording, or one cut short before its first sample
sys.exit(0 if not any(frames) else 1)
PY
}

record_outputs()
{
    local wav=$1 seconds=$2 jack_log=$3 attempt before missed period starved
    shift 3
    period=$(period_ms)
    for attempt in $(seq 1 "$record_attempts"); do
        before=$(missed_ms "$jack_log" "$period")
        # Bounded: a recorder whose ports never connect would wait for ever. (--foreground: a
        # recorder in a process group of its own left Kavra silent at 44100 Hz and 64 frames.)
        timeout --foreground $((seconds + 30)) \
            jack_rec -f "$wav" -d "$seconds" JUCEJack:out_1 JUCEJack:out_2 >"$wav.out" 2>&1 &
        local recorder=$!
        sleep 0.5
        "$@"
        wait "$recorder"
        missed=$(($(missed_ms "$jack_log" "$period") - before))
        starved=""
        grep -q "overrun" "$wav.out" && starved="the recorder lost frames"
        [ "$missed" -gt "$starved_ms" ] && starved="the server missed $missed ms of it"
        # No sound: a recorder that connected late or a click lost on a loaded machine.
        [ -z "$starved" ] && wav_is_silent "$wav" && starved="it holds no sound"
        [ -z "$starved" ] && return 0
        [ "$attempt" = "$record_attempts" ] && break
        echo "$(basename "$wav"): $starved; recording again" >&2
        sleep "$record_pause"
    done
    echo "$(basename "$wav"): $starved, in each of $record_attempts recordings; the last one stands" >&2
}
