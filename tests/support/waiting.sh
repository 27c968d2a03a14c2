# Sourced by the test scripts: waiting for a display, a JACK server, a window or a process on a
# machine that may be busy with other work. A wait polls its condition and ends as soon as it
# holds; only a failing test waits out the limit, so the limit is sized for a loaded machine
# (a server or a window can then take tens of seconds), and a wait that runs out says what it
# awaited.
#
#   wait_for [--while <pid>] [--limit <seconds>] <what> <command...>
#       runs the command every 0.1 s until it succeeds. Returns 1 when the limit (default
#       $kavra_wait_seconds) passed first, or the process <pid> ended first; $wait_failure then
#       says which, naming <what> ("the window named Kavra to show").
#   act_until [--tries <n>] [--limit <seconds>] <what> <action...> -- <command...>
#       runs the action (a click, a key press), then waits for the command as wait_for does,
#       20 s by default; while it does not hold, the action again, 3 times by default. A busy
#       machine can lose a click or a key press, and a person would press again; an action
#       merely slower than the limit is not repeated.
#   start_jack_dummy <rate> <period> <log>
#       starts jackd with the dummy backend under the name in JACK_DEFAULT_SERVER ("default"
#       without one), its output into <log> and its pid into $jack_pid, and waits until a client
#       can list its playback ports. Returns 1, with $wait_failure and the log's last lines,
#       when it ended or did not answer in time.
#   process_ended <pid>         the process is gone
#   jack_answers                a client can list the server's playback ports now
#   kavra_on_jack               Kavra's JACK client shows its output ports on the server now
#   $kavra_jack_client          the name of Kavra's JACK client

kavra_wait_seconds=60
wait_failure=""

wait_for()
{
    local alive="" limit=$kavra_wait_seconds
    while [ $# -gt 0 ]; do
        case "$1" in
            --while) alive=$2; shift 2 ;;
            --limit) limit=$2; shift 2 ;;
            *) break ;;
        esac
    done
    local what=$1
    shift
    local deadline=$((SECONDS + limit))
    wait_failure=""
    until "$@"; do
        if [ -n "$alive" ] && ! kill -0 "$alive" 2>/dev/null; then
            wait_failure="process $alive ended while waiting for $what"
            return 1
        fi
        if [ $SECONDS -ge $deadline ]; then
            wait_failure="timed out after $limit s waiting for $what"
            return 1
        fi
        sleep 0.1
    done
}

act_until()
{
    local tries=3 limit=20
    while [ $# -gt 0 ]; do
        case "$1" in
            --tries) tries=$2; shift 2 ;;
            --limit) limit=$2; shift 2 ;;
            *) break ;;
        esac
    done
    local what=$1 action=() try
    shift
    while [ "$1" != -- ]; do
        action+=("$1")
        shift
    done
    shift
    for ((try = 1; try <= tries; try++)); do
        "${action[@]}"
        wait_for --limit "$limit" "$what" "$@" && return 0
    done
    wait_failure="$what did not happen after $tries tries of $limit s"
    return 1
}

process_ended() { ! kill -0 "$1" 2>/dev/null; }

# Bounded: a client that cannot reach a stalled server must not hang the wait. grep reads the
# whole list, so that jack_lsp never ends on a closed pipe (a failure under pipefail).
jack_answers()
{
    timeout 10 jack_lsp 2>/dev/null | grep system:playback_1 >/dev/null
}

# JUCE names its JACK client "JUCEJack". A Kavra that JACK refused runs silent, or on another
# device: its window shows all the same. (--foreground: a jack_lsp in a process group of its own
# while Kavra started left Kavra silent at 44100 Hz and 64 frames.)
kavra_jack_client=JUCEJack
kavra_on_jack()
{
    timeout --foreground 10 jack_lsp 2>/dev/null | grep -x "$kavra_jack_client:out_1" >/dev/null
}

start_jack_dummy()
{
    local name=${JACK_DEFAULT_SERVER:-default}
    export JACK_NO_AUDIO_RESERVATION=1
    # Realtime where the machine allows it, as a musician runs JACK: on a busy machine a server
    # without it leaves a 64-frame period's cycles unfinished and the sound silent.
    local realtime=--no-realtime
    chrt -f 1 true 2>/dev/null && realtime=--realtime
    jackd -n "$name" $realtime -d dummy -r "$1" -p "$2" >"$3" 2>&1 &
    jack_pid=$!
    wait_for --while "$jack_pid" \
        "the JACK dummy server \"$name\" ($1 Hz, period $2) to answer a client" jack_answers &&
        return 0
    wait_failure="$wait_failure; jackd said: $(tail -n 5 "$3" | tr '\n' ' ')"
    return 1
}
