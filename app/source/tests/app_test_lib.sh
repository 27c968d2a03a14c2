# Sourced by the tests that run the real Kavra binary on an X display of their own (ctest starts
# them under tests/support/on-own-display.sh) and drive it with real X input (xdotool). Each
# test gets a fresh HOME; the application and everything the library starts are stopped on exit.
#
#   app_setup <kavra> <close_window>   checks the display and xdotool, creates the window-manager
#                                atoms a bare X server lacks, makes $app_home
#   app_start                    starts Kavra (log in $app_home/log), sets $app_pid
#   app_wait_window              waits for the window "Kavra"; sets $app_window
#   app_jack_answers             whether the JACK server answers; one the test script started
#                                (KAVRA_EXPECT_JACK) is asked again as long as a loaded machine
#                                may need
#   app_start_on_jack            app_start and app_wait_window, again while Kavra's JACK client
#                                was refused (Kavra then runs silent, or on another device)
#   app_windows                  the ids of the visible windows named exactly "Kavra"
#   app_size                     the window's size as WIDTHxHEIGHT
#   app_click <x> <y>            clicks at a point given in the window's own coordinates
#   app_wait_size <WxH>          waits until the window has that size
#   app_stop_within <seconds>    sends SIGINT and waits; fails when it takes longer
#   app_wait_exit <pid> <what>   waits for a process to end on its own, as long as the other waits;
#                                past that, prints its threads' stacks, kills it and fails
#                                with "<what> still ran <limit> s later"
# Both waits leave the process's exit status in $app_status. The waits for a server, a window or
# a log line use wait_for (tests/support/waiting.sh): limits sized for a loaded machine.

set -u
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/support/waiting.sh"

app_fail()
{
    echo "FAIL: $*"
    if [ -n "${app_home:-}" ] && [ -f "$app_home/log" ]; then
        echo "--- application log"
        tail -n 40 "$app_home/log"
    fi
    exit 1
}

app_cleanup()
{
    if [ -n "${app_pid:-}" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill -9 "$app_pid" 2>/dev/null
        wait "$app_pid" 2>/dev/null
    fi
    [ -n "${app_home:-}" ] && rm -rf "$app_home"
    return 0
}

app_setup()
{
    app_binary=$1
    [ -n "${DISPLAY:-}" ] || app_fail "no DISPLAY: run under Xvfb (scripts/run-tests.sh starts one)"
    command -v xdotool >/dev/null || app_fail "xdotool is missing (scripts/install-deps.sh)"
    "$2" --prepare || app_fail "cannot reach the X display $DISPLAY"
    app_home=$(mktemp -d)
    app_pid=""
    trap app_cleanup EXIT
}

app_start()
{
    HOME=$app_home "$app_binary" >>"$app_home/log" 2>&1 &
    app_pid=$!
}

# A JACK server without realtime priority on a busy machine now and then refuses a client for
# a moment; the tests that need it ask again before they fail.
app_jack_answers()
{
    jack_lsp >/dev/null 2>&1 && return 0
    [ -n "${KAVRA_EXPECT_JACK:-}" ] || return 1
    wait_for "the JACK server the tests started to answer" jack_answers && return 0
    echo "$wait_failure" >&2
    return 1
}

app_start_on_jack()
{
    local attempt
    for attempt in 1 2 3; do
        app_start
        app_wait_window
        # The engine opens its device before the window shows.
        wait_for --limit 20 "Kavra's JACK ports" kavra_on_jack && return 0
        echo "Kavra's JACK client was refused (start $attempt): started again" >&2
        app_stop_within 10
    done
    app_fail "Kavra could not open the JACK device in 3 starts"
}

app_windows()
{
    xdotool search --onlyvisible --name '^Kavra$' 2>/dev/null
}

app_wait_window()
{
    app_window=""
    wait_for --while "$app_pid" "the window named Kavra to show" app_find_window ||
        app_fail "$wait_failure"
}

app_find_window()
{
    app_window=$(app_windows | head -n 1)
    [ -n "$app_window" ]
}

app_size()
{
    xdotool getwindowgeometry "$app_window" | sed -n 's/.*Geometry: *//p'
}

app_origin()
{
    xdotool getwindowgeometry "$app_window" | sed -n 's/.*Position: *\([0-9-]*\),\([0-9-]*\).*/\1 \2/p'
}

app_click()
{
    local origin
    origin=($(app_origin))
    xdotool mousemove --sync $((origin[0] + $1)) $((origin[1] + $2)) click 1
}

app_wait_size()
{
    wait_for "the window to be $1" app_has_size "$1" && return 0
    echo "$wait_failure" >&2
    return 1
}

app_has_size() { [ "$(app_size)" = "$1" ]; }

app_stop_within()
{
    local limit=$1
    local start
    start=$(date +%s%N)
    kill -INT "$app_pid"
    while kill -0 "$app_pid" 2>/dev/null; do
        [ $(( ($(date +%s%N) - start) / 1000000 )) -gt $((limit * 1000)) ] &&
            app_fail "Kavra still running $limit s after SIGINT"
        sleep 0.05
    done
    wait "$app_pid"
    app_status=$?
    app_stop_ms=$(( ($(date +%s%N) - start) / 1000000 ))
    app_pid=""
}

app_wait_exit()
{
    local pid=$1 what=$2
    if wait_for "$what to end" process_ended "$pid"; then
        wait "$pid"
        app_status=$?
        return
    fi
    # Where a process hangs is the one thing its log cannot say.
    command -v gdb >/dev/null &&
        timeout --foreground 60 gdb -p "$pid" -batch -ex "thread apply all bt" 2>&1 | grep '^#\|^Thread'
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
    app_fail "$what still ran $kavra_wait_seconds s later"
}

# Processes running quor-refresh on this test's library (none may outlive the application).
app_refresh_children()
{
    pgrep -f "quor-refresh.*$app_home" || true
}

# A screenshot of the window (PNG) into the given file.
app_shot()
{
    import -window "$app_window" "$1" 2>/dev/null
}

# The red channel (0..255) of pixels of a screenshot, given as x y pairs: one value a pixel, in
# the order given, read by a single process (each one started costs seconds on a loaded machine).
app_reds_at()
{
    local file=$1 format=""
    shift
    while [ $# -ge 2 ]; do
        format+="%[fx:round(255*p{$1,$2}.r)] "
        shift 2
    done
    convert "$file" -format "$format" info:
}

# A signature of a rectangle of a screenshot: equal only for identical pixels.
app_signature()
{
    convert "$1" -crop "$2x$3+$4+$5" +repage -format '%#' info:
}
