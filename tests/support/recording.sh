# Sourced by the test scripts that record Kavra's outputs from a JACK dummy server, on a machine
# that may be busy with other work, while Kavra plays its test note. A recording that holds no
# sound is Kavra's fault unless something outside Kavra spoilt it; only then is it made again.
#
# Whose lateness the server's log shows (jackd2, dummy driver). A cycle that goes well logs
# nothing; one that does not logs, in this order:
#   "JackEngine::XRun: client = <name> was not finished, state = <state>"
#       on the first cycle of a stall, once for each client that had not finished the cycle
#       before (Triggered: woken, not yet run; Running: still in its process callback). Kavra's
#       client is $kavra_jack_client, the recorder's "jackrec". The recorder runs after Kavra: a
#       Kavra late of its own is named with the recorder beside it ("JUCEJack ... Running",
#       "jackrec ... Triggered").
#   "JackAudioDriver::ProcessGraphAsyncMaster: Process error"
#       the cycle began before the one before it had finished (a stall): once for each cycle
#       of the stall, the later ones without names.
#   "JackTimedDriver::Process XRun = <n> usec"
#       the driver itself had fallen behind its clock when its cycle ended, n usec after the
#       cycle began. (A driver that slept too long says a few usec however long it slept: that
#       the log cannot show.)
# missed_ms counts every cycle once and gives it to one party: a stall's cycle as a period or the
# driver's n usec in it, whichever is longer, another cycle as the driver's n usec:
#   Kavra's:          a stall that named Kavra's client, whoever else it named
#   the recorder's:   a stall that named only other clients (in a recording, the recorder)
#   the server's:     a stall that named no client (the driver came to it late), and the driver's
#                     lateness in a cycle that was no stall
# A stall's later cycles are its first one's. Kavra's lateness is never evidence from outside
# Kavra: it spoils no recording, and a silent one with Kavra late fails, naming Kavra.
#
# What can spoil a recording from outside Kavra, and how each shows:
#   - late cycles: the server's and the recorder's, more than $starved_ms ms of them together.
#     Less cannot silence a 2 s note. A server without realtime scheduling ("JACK server
#     starting in non-realtime mode" in its log) leaves every client's thread to the scheduler:
#     at 64 frames such a recorder, late in many cycles, wrote zeros for a whole note while
#     Kavra's outputs carried it at -8 dBFS. There a silent recording with the recorder late in
#     any cycle, or the server for more than $starved_ms ms, cannot be judged: no retake can
#     tell, so that is said at once. (start_jack_dummy runs the server with realtime scheduling
#     where the machine allows it.)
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
#       connected, from half a second into the recording. A recording spoilt from outside is
#       made again, up to $record_attempts times, $record_pause s apart; each retake is said on
#       stderr, with why. A recording that holds sound but was spoilt every time stands, said on
#       stderr: the caller's measures judge it. Sets $recording_failure, naming the recording
#       and why, and returns
#         1 when the recording that stands is silent: at once when nothing outside Kavra
#           explains it, else (the press lost, the recorder late to connect) after the last
#           retake;
#         2 when it cannot be judged: silent on a server without realtime scheduling with late
#           cycles outside Kavra (at once), or silent with more than $starved_ms ms of them in
#           every recording.
#   missed_ms <jack log> <period ms> [<first line>]
#       the milliseconds of sound the server's log reports missed, from its first line or the
#       one given: "<the server's> <the recorder's> <Kavra's>", as above.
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
    [ -f "$1" ] || { echo 0 0 0; return; }
    awk -v period="$2" -v first="${3:-1}" -v kavra="$kavra_jack_client" '
        function end_cycle(ms)
        {
            if (!stall && !behind) return
            ms = behind / 1000 > period ? behind / 1000 : period
            if (!stall) {
                server += behind / 1000
            } else {
                if (named_kavra || named_other) {
                    late_kavra = named_kavra
                    late_other = named_other
                } else if (!stalled_before) {
                    late_kavra = late_other = 0
                }
                if (late_kavra) kavra += ms
                else if (late_other) other += ms
                else server += ms
            }
            stalled_before = stall
            stall = behind = named_kavra = named_other = 0
        }
        NR < first { next }
        /JackEngine::XRun: client = .* was not finished/ {
            if (stall || behind) end_cycle()
            name = $0
            sub(/.*client = /, "", name)
            sub(/ was not finished.*/, "", name)
            if (name == kavra) named_kavra = 1
            else named_other = 1
        }
        /ProcessGraphAsyncMaster: Process error/ {
            if (stall || behind) end_cycle()
            stall = 1
        }
        /JackTimedDriver::Process XRun = [0-9]+ usec/ {
            if (behind) end_cycle()
            behind = $(NF - 1)
        }
        END {
            end_cycle()
            printf "%d %d %d\n", server, other, kavra
        }' "$1"
}

# Whether the server's log says it runs with realtime scheduling (or says nothing of it).
server_realtime()
{
    ! grep -q "starting in non-realtime mode" "$1" 2>/dev/null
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
        grep -x "[[:space:]]*$kavra_jack_client:out_2" >/dev/null
)

test_notes()
{
    grep -c -F "$test_note_line" "$1" 2>/dev/null || true
}

record_outputs()
{
    local wav=$1 seconds=$2 jack_log=$3 kavra_log=$4 attempt period name
    shift 4
    name=$(basename "$wav")
    recording_failure=""
    period=$(period_ms)
    for attempt in $(seq 1 "$record_attempts"); do
        record_once "$wav" "$seconds" "$jack_log" "$kavra_log" "$period" "$@"
        if starved_silence "$jack_log"; then
            recording_failure="$name cannot be judged: it holds no sound though Kavra played the \
test note, and the server runs without realtime scheduling, $(late_cycles); a recorder starved so \
writes zeros while Kavra's outputs carry the note (recording $attempt)"
            return 2
        fi
        if [ -z "$spoilt" ]; then
            [ "$silent" = yes ] || return 0
            recording_failure="$name holds no sound, though Kavra played the test note (its log \
says so), the recorder had connected before it and the server and the recorder were late for only \
$((late_server + late_recorder)) ms of it: Kavra lost the note"
            [ "$late_kavra" -gt 0 ] && recording_failure="$recording_failure, and Kavra's own JACK \
client was late for $late_kavra ms of it"
            recording_failure="$recording_failure (recording $attempt)"
            return 1
        fi
        [ "$attempt" = "$record_attempts" ] && break
        echo "$name: $spoilt; recording again" >&2
        sleep "$record_pause"
    done
    if [ "$silent" = yes ]; then
        recording_failure="$name: $spoilt, in each of $record_attempts recordings"
        [ "$late_outside" = yes ] || return 1
        recording_failure="$name cannot be judged: $spoilt, in each of $record_attempts recordings"
        return 2
    fi
    echo "$name: $spoilt, in each of $record_attempts recordings; the last one stands" >&2
}

# What the server's log says was late outside Kavra in the last recording, for a reader.
late_cycles()
{
    local said=""
    [ "$late_server" -gt 0 ] && said="the server missed $late_server ms of it"
    [ "$late_recorder" -gt 0 ] &&
        said="${said:+$said and }the recorder was late for $late_recorder ms of it"
    echo "${said:-nothing outside Kavra was late}"
}

# starved_silence <jack log>: the last recording is silent, though Kavra played the note, on a
# server without realtime scheduling that left the recorder late or missed cycles itself.
starved_silence()
{
    [ "$silent/$note_played" = yes/yes ] && ! server_realtime "$1" &&
        { [ "$late_recorder" -gt 0 ] || [ "$late_server" -gt "$starved_ms" ]; }
}

# record_once <wav> <seconds> <jack log> <Kavra's log> <period ms> <command...>: one recording.
# Sets $spoilt to what outside Kavra spoilt it ("" when nothing did), $silent to "yes" when it
# holds no sound, $note_played to "yes" when Kavra played the test note meanwhile, $late_outside
# to "yes" when late cycles outside Kavra spoilt it, and $late_server, $late_recorder and
# $late_kavra to the milliseconds of it that each was late for (missed_ms).
record_once()
{
    local wav=$1 seconds=$2 jack_log=$3 kavra_log=$4 period=$5 first notes recorder
    shift 5
    spoilt="" silent=yes note_played=no late_outside=no late_server=0 late_recorder=0 late_kavra=0
    first=$(($(wc -l <"$jack_log" 2>/dev/null || echo 0) + 1))
    notes=$(test_notes "$kavra_log")
    rm -f "$wav"
    # Bounded: a recorder whose ports never connect would wait for ever. (--foreground: a
    # recorder in a process group of its own left Kavra silent at 44100 Hz and 64 frames.)
    timeout --foreground $((seconds + 30)) \
        jack_rec -f "$wav" -d "$seconds" "$kavra_jack_client:out_1" "$kavra_jack_client:out_2" \
        >"$wav.out" 2>&1 &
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
    read -r late_server late_recorder late_kavra < <(missed_ms "$jack_log" "$period" "$first")
    wav_is_silent "$wav" || silent=no
    [ "$(test_notes "$kavra_log")" = "$notes" ] || note_played=yes
    if grep -q "overrun" "$wav.out"; then
        spoilt="the recorder lost frames"
    elif [ $((late_server + late_recorder)) -gt "$starved_ms" ]; then
        late_outside=yes
        spoilt=$(late_cycles)
    elif [ "$silent/$note_played" = yes/no ]; then
        spoilt="it holds no sound, and the test note never reached Kavra"
    fi
}
