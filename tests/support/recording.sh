# Sourced by the test scripts that record Kavra's outputs from a JACK dummy server, on a machine
# that may be busy with other work, while Kavra plays its test note. A recording that holds no
# sound is Kavra's fault unless something outside Kavra spoilt it; only then is it made again.
# What can spoil one from outside, and how each shows:
#   - the server missed cycles: without realtime scheduling a loaded machine starves the audio;
#     a cycle that a client did not finish in time is left silent, and a server woken late runs
#     the cycles it missed back to back, so the sound no longer lines up with the wall clock
#     that times the test note. The server's log says so (missed_ms). More than $starved_ms ms
#     of missed sound spoils a recording; less cannot silence a 2 s note.
#   - the recorder connected late: jack_rec captures from the moment it has connected its ports,
#     so a recorder slow to start (a loaded machine can take seconds to start a process and open
#     a client) records from after the note. The press therefore waits until the server lists
#     jack_rec's second input connected to Kavra's second output (recorder_connected; jack_rec
#     connects its inputs in order and starts capturing right after); a recorder that does not
#     connect in time, or ends first ("cannot connect input port ..."), spoils the recording.
#     One whose disk writer fell behind says "overruns" in its output.
#   - the press never reached Kavra: a loaded machine can lose a click. Kavra writes the line
#     $test_note_line to its log (its standard output) when it plays the test note.
# A silent recording with none of these fails at once, naming why it holds Kavra responsible:
# an intermittent fault that loses a note must not pass on a second try.
#
#   record_outputs <wav> <seconds> <jack log> <Kavra's log> <command...>
#       records Kavra's two outputs into <wav> for <seconds>; the command (which plays the test
#       note: the rail's Test entry, with a Panic after it, say) runs once the recorder has
#       connected, from half a second into the recording. A recording spoilt from outside (the
#       server lost more than $starved_ms ms of it, the recorder connected late or lost frames,
#       or it is silent and the note never reached Kavra) is made again, up to $record_attempts
#       times, $record_pause s apart; each retake is said on stderr, with why. Returns 1, with
#       $recording_failure naming the recording and why, when the recording that stands is
#       silent: at once when nothing outside Kavra explains it, else after the last retake. A
#       recording that holds sound but every time starved stands, said on stderr: the caller's
#       measures judge it.
#   missed_ms <jack log> <period ms>
#       how many milliseconds of sound the server's log reports missed so far: a period for each
#       cycle that a client did not finish in time, and the time by which the server woke late.
#       (A non-realtime server misses a few cycles now and then on any machine.)
#   period_ms                   the running server's period in milliseconds
#   wav_is_silent <wav>         true when every sample of the recording is zero, or there is none
#   recorder_connected          jack_rec's inputs are connected to Kavra's outputs now
#   test_notes <Kavra's log>    how many times Kavra has played its test note so far

source "$(dirname "${BASH_SOURCE[0]}")/waiting.sh"

record_attempts=4
record_pause=2 # seconds between recordings: what a lost one played has ended
# A quarter of a second: a busy machine's server misses 100 to 200 ms of a 4 s recording at 128
# frames, which shifts no level window far; the pitch measures take the median of windows.
starved_ms=250
# Far longer than a recorder takes to connect on a loaded machine; a shorter one spoils nothing.
recorder_connect_seconds=10
test_note_line="Quor Rack: test note"
recording_failure=""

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

recorder_connected()
(
    export JACK_NO_START_SERVER=1
    # --foreground: see kavra_on_jack (waiting.sh).
    timeout --foreground 10 jack_lsp -c jackrec:input2 2>/dev/null |
        grep -x "[[:space:]]*JUCEJack:out_2" >/dev/null
)

test_notes()
{
    grep -c -F "$test_note_line" "$1" 2>/dev/null || true
}

record_outputs()
{
    local wav=$1 seconds=$2 jack_log=$3 kavra_log=$4 attempt period
    shift 4
    recording_failure=""
    period=$(period_ms)
    for attempt in $(seq 1 "$record_attempts"); do
        record_once "$wav" "$seconds" "$jack_log" "$kavra_log" "$period" "$@"
        if [ -z "$spoilt" ]; then
            [ "$silent" = yes ] || return 0
            recording_failure="$(basename "$wav") holds no sound, though Kavra played the test note \
(its log says so), the recorder had connected before it and the server missed only $missed ms: \
Kavra lost the note (recording $attempt)"
            return 1
        fi
        [ "$attempt" = "$record_attempts" ] && break
        echo "$(basename "$wav"): $spoilt; recording again" >&2
        sleep "$record_pause"
    done
    if [ "$silent" = yes ]; then
        recording_failure="$(basename "$wav"): $spoilt, in each of $record_attempts recordings"
        return 1
    fi
    echo "$(basename "$wav"): $spoilt, in each of $record_attempts recordings; the last one stands" >&2
}

# record_once <wav> <seconds> <jack log> <Kavra's log> <period ms> <command...>: one recording.
# Sets $spoilt to what outside Kavra spoilt it ("" when nothing did), $silent to "yes" when it
# holds no sound and $missed to the milliseconds of sound the server missed meanwhile.
record_once()
{
    local wav=$1 seconds=$2 jack_log=$3 kavra_log=$4 period=$5 before notes recorder
    shift 5
    spoilt="" silent=yes missed=0
    before=$(missed_ms "$jack_log" "$period")
    notes=$(test_notes "$kavra_log")
    rm -f "$wav"
    # Bounded: a recorder whose ports never connect would wait for ever. (--foreground: a
    # recorder in a process group of its own left Kavra silent at 44100 Hz and 64 frames.)
    timeout --foreground $((seconds + 30)) \
        jack_rec -f "$wav" -d "$seconds" JUCEJack:out_1 JUCEJack:out_2 >"$wav.out" 2>&1 &
    recorder=$!
    if ! wait_for --while "$recorder" --limit "$recorder_connect_seconds" \
        "the recorder to connect to Kavra's outputs" recorder_connected; then
        spoilt="the recorder did not connect within $recorder_connect_seconds s"
        process_ended "$recorder" && spoilt="the recorder ended before it connected"
        kill "$recorder" 2>/dev/null
        wait "$recorder" 2>/dev/null
        [ -s "$wav.out" ] && spoilt="$spoilt ($(paste -s -d ' ' "$wav.out"))"
        return
    fi
    sleep 0.5
    "$@"
    wait "$recorder"
    missed=$(($(missed_ms "$jack_log" "$period") - before))
    wav_is_silent "$wav" || silent=no
    if grep -q "overrun" "$wav.out"; then
        spoilt="the recorder lost frames"
    elif [ "$missed" -gt "$starved_ms" ]; then
        spoilt="the server missed $missed ms of it"
    elif [ $silent = yes ] && [ "$(test_notes "$kavra_log")" = "$notes" ]; then
        spoilt="it holds no sound, and the test note never reached Kavra"
    fi
}
