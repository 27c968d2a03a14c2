# Sourced by the test scripts that record Kavra's outputs from a JACK dummy server, on a machine
# that may be busy with other work. A recording is worth judging only when it holds sound and
# the server ran every cycle in time while it was made. Without realtime scheduling a loaded
# machine starves the audio: a cycle that a client did not finish in time is left silent, and a
# server woken late runs the cycles it missed back to back, so the sound no longer lines up with
# the wall clock that times the test note. Such a recording is made again.
#
#   record_outputs <wav> <seconds> <jack log> <command...>
#       records Kavra's two outputs into <wav> for <seconds> while the command runs (from half a
#       second into the recording: it plays the note). A recording that holds no sound, or was
#       made while the server missed cycles (see late_cycles), is made again, up to
#       $record_attempts times, $record_pause s apart; the last one stands. Each retake is said on
#       stderr, with why.
#   late_cycles <jack log>
#       how many cycles the server's log reports as missed so far: a client that did not finish
#       its cycle, or the server itself woken more than $late_wakeup_usec late. (The dummy
#       server wakes a few microseconds late now and then on any machine; that costs nothing.)
#   wav_is_silent <wav>         true when every sample of the recording is zero, or there is none

record_attempts=4
record_pause=2 # seconds between recordings: what a lost one played has ended
late_wakeup_usec=10000

late_cycles()
{
    [ -f "$1" ] || { echo 0; return; }
    awk -v limit="$late_wakeup_usec" '
        /was not finished/ { late++ }
        /JackTimedDriver::Process XRun = [0-9]+ usec/ { if ($(NF - 1) + 0 > limit) late++ }
        END { print late + 0 }' "$1"
}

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
    local wav=$1 seconds=$2 jack_log=$3 attempt late_before late starved
    shift 3
    for attempt in $(seq 1 "$record_attempts"); do
        late_before=$(late_cycles "$jack_log")
        # Bounded: a recorder whose ports never connect would wait for ever.
        timeout $((seconds + 30)) jack_rec -f "$wav" -d "$seconds" JUCEJack:out_1 JUCEJack:out_2 \
            >"$wav.out" 2>&1 &
        local recorder=$!
        sleep 0.5
        "$@"
        wait "$recorder"
        late=$(($(late_cycles "$jack_log") - late_before))
        starved=""
        grep -q "overrun" "$wav.out" && starved="the recorder lost frames"
        [ "$late" -gt 0 ] && starved="the server missed $late cycles while it was made"
        if [ -n "$starved" ]; then
            :
        elif wav_is_silent "$wav"; then
            # A recorder that connected late or a click lost on a loaded machine.
            starved="it holds no sound"
        else
            return 0
        fi
        [ "$attempt" = "$record_attempts" ] && break
        echo "$(basename "$wav"): $starved; recording again" >&2
        sleep "$record_pause"
    done
    echo "$(basename "$wav"): $starved, in each of $record_attempts recordings; the last one stands" >&2
}
