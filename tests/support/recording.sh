# Sourced by the test scripts that record Kavra's outputs from a JACK dummy server, on a machine
# that may be busy with other work, while Kavra plays its test note. A recording that holds no
# sound is Kavra's fault unless something outside Kavra spoilt it; only then is it made again.
#
# Whose lateness the server's log shows (jackd2, dummy driver). A cycle that goes well logs
# nothing; one that does not logs, in this order:
#   "JackEngine::XRun: client = <name> was not finished, state = <state>"
#       once for each client that had not finished the cycle before (Triggered: woken, not yet
#       run; Running: still in its process callback), on the first cycle of a stall and again
#       each time the server gives up waiting and starts the graph afresh: a client stopped for
#       2.6 s is named every cycle at 1024 frames, every half second at 256. Kavra's client is
#       $kavra_jack_client, the recorder's "jackrec". The recorder runs after Kavra: a Kavra late
#       of its own is named with the recorder beside it ("JUCEJack ... Running", "jackrec ...
#       Triggered"). ("... client <name> finished after current callback" says the same.)
#   "JackAudioDriver::ProcessGraphAsyncMaster: Process error"
#       the cycle began before the one before it had finished (a stall): once for each cycle
#       of the stall, the later ones without names.
#   "JackTimedDriver::Process XRun = <n> usec"
#       the driver itself had fallen behind its clock when its cycle ended, n usec after the
#       cycle began. (A driver that slept too long says a few usec however long it slept: that
#       the log cannot show.)
# missed_ms reads each line by the table $missed_ms_rules (what a line says of its cycle), counts
# every cycle once and gives it to one party: a stall's cycle as a period or the driver's n usec
# in it, whichever is longer, another cycle as the driver's n usec:
#   Kavra's:          a stall's cycle that named Kavra's client, whoever else it named
#   the recorder's:   a stall's cycle that named only other clients (in a recording, the recorder)
#   the server's:     a stall that named no client (the driver came to it late), and the driver's
#                     lateness in a cycle that was no stall
# A stall's cycles without names are those of the cycle named before them. Kavra's lateness is
# never evidence from outside Kavra: it spoils no recording, and a silent one with Kavra late
# fails, naming Kavra.
#
# What can spoil a recording from outside Kavra, and how each shows:
#   - late cycles: the server's and the recorder's together. A recording that holds sound is
#     made again when they come to more than $starved_ms ms: its level and pitch windows may
#     have lost sound. A silent one only when they cover most of the test note (more than half
#     of $test_note_ms ms): less cannot silence the whole note, so a silent take with less fails,
#     naming Kavra, on any server. A server without realtime scheduling ("JACK server starting
#     in non-realtime mode" in its log) leaves the recorder late in many short stalls; that
#     alone excuses nothing, though a take that cannot be judged says so. (start_jack_dummy runs
#     the server with realtime scheduling where the machine allows it.)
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
#       stderr: the caller's measures judge it. A caller whose note sounds shorter than the test
#       note's 2 s (a Panic cuts it) says how long in $test_note_ms. Sets $recording_failure,
#       naming the recording and why, and returns
#         1 when the recording that stands is silent: at once when nothing outside Kavra
#           explains it, else (the press lost, the recorder late to connect) after the last
#           retake;
#         2 when it cannot be judged: silent, with the server and the recorder late for most of
#           the note, in every recording.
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
# How long the rail's test note sounds: lateness outside Kavra excuses a silent recording only
# where it covers most of this.
test_note_ms=2000
# Far longer than a recorder takes to connect on a loaded machine; a shorter one spoils nothing.
recorder_connect_seconds=10
test_note_line="Quor Rack: test note"
recording_failure=""

# What each line of the server's log says of the cycle it belongs to, first match first: a line
# naming a late client (KAVRA stands for Kavra's client), a stall's cycle, the driver's lateness
# in usec. The order of the kinds is the order jackd writes them in one cycle, so a line of an
# earlier kind, another stall or another lateness begins the next cycle, as does a client named
# twice.
missed_ms_rules='
named kavra     ^JackEngine::XRun: client (= )?KAVRA (was not finished|finished after)
named recorder  ^JackEngine::XRun: client (= )?.* (was not finished|finished after)
stalled         ^JackAudioDriver::ProcessGraphAsyncMaster: Process error
behind          ^JackTimedDriver::Process XRun = [0-9]+ usec'

missed_ms()
{
    [ -f "$1" ] || { echo 0 0 0; return; }
    awk -v period="$2" -v first="${3:-1}" -v client="$kavra_jack_client" \
        -v rules="$missed_ms_rules" '
        BEGIN {
            order["named"] = 1; order["stalled"] = 2; order["behind"] = 3
            count = 0
            lines = split(rules, line, "\n")
            for (i = 1; i <= lines; i++) {
                if (line[i] == "") continue
                count++
                kind[count] = substr(line[i], 1, 16)
                pattern[count] = substr(line[i], 17)
                gsub(/ +$/, "", kind[count])
                gsub(/KAVRA/, client, pattern[count])
            }
            late["server"] = late["recorder"] = late["kavra"] = 0
        }
        NR < first { next }
        {
            for (i = 1; i <= count && $0 !~ pattern[i]; i++) {}
            if (i <= count) read_line(kind[i])
        }
        END {
            end_cycle()
            printf "%d %d %d\n", late["server"], late["recorder"], late["kavra"]
        }
        function read_line(says,    what, name)
        {
            split(says, what, " ")
            name = $0
            sub(/.*client (= )?/, "", name)
            sub(/ (was not finished|finished after).*/, "", name)
            if (begins_next_cycle(what[1], name)) end_cycle()
            last_order = order[what[1]]
            if (what[1] == "named") {
                named[name] = 1
                if (owner != "kavra") owner = what[2]
            } else if (what[1] == "stalled") {
                stalled = 1
            } else {
                behind_ms = $(NF - 1) / 1000
            }
        }
        function begins_next_cycle(kind, name)
        {
            if (kind == "named") return order[kind] < last_order || name in named
            return order[kind] <= last_order
        }
        # Books the cycle read so far to its party; a stall without names is the one before it.
        function end_cycle()
        {
            if (last_order == 0) return
            if (owner == "" && !stalled) {
                late["server"] += behind_ms
                stall_owner = ""
            } else {
                if (owner == "") owner = stall_owner == "" ? "server" : stall_owner
                late[owner] += behind_ms > period ? behind_ms : period
                stall_owner = owner
            }
            delete named
            owner = ""
            stalled = behind_ms = last_order = 0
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
        recording_failure="$name cannot be judged: it holds no sound, and $spoilt, in each of \
$record_attempts recordings"
        return 2
    fi
    echo "$name: $spoilt, in each of $record_attempts recordings; the last one stands" >&2
}

# late_cycles <jack log>: what the server's log says was late outside Kavra in the last
# recording, for a reader, with Kavra's own lateness beside it.
late_cycles()
{
    local said=""
    [ "$late_server" -gt 0 ] && said="the server missed $late_server ms of it"
    [ "$late_recorder" -gt 0 ] &&
        said="${said:+$said and }the recorder was late for $late_recorder ms of it"
    said=${said:-nothing outside Kavra was late}
    [ "$late_kavra" -gt 0 ] && said="$said (Kavra's own JACK client for $late_kavra ms)"
    server_realtime "$1" || said="$said, on a server without realtime scheduling"
    echo "$said"
}

# The most lateness outside Kavra that leaves the last recording judged: a take that holds sound
# may have lost a level window to more than $starved_ms ms; a silent one only to more than half
# of its note.
excusable_ms()
{
    if [ "$silent" = yes ]; then echo $((test_note_ms / 2)); else echo "$starved_ms"; fi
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
    elif [ $((late_server + late_recorder)) -gt "$(excusable_ms)" ]; then
        late_outside=yes
        spoilt=$(late_cycles "$jack_log")
    elif [ "$silent/$note_played" = yes/no ]; then
        spoilt="it holds no sound, and the test note never reached Kavra"
    fi
}
