# What the road tests share, sourced at their start: a work folder with a fresh HOME, the
# clean-up on exit, the display, a private JACK dummy server, the real Kavra started and
# stopped, clicks at window coordinates, a file chooser answered by typing, and the rail's test
# note recorded from Kavra's outputs. The sourcing script sets `kavra` and runs with `set -u`.
# KEEP=<dir> keeps the recordings there.
#
# After sourcing: $here (the road folder), $work, $home, $log, $jack_log; after
# road_start_kavra: $app_pid, $window and $origin (the window's position).

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../support/waiting.sh"
source "$here/../support/recording.sh"
work=$(mktemp -d)
home="$work/home"
log="$home/log"
jack_log="$work/jack.log"
app_pid="" jack_pid="" xvfb_pid="" window=""

# The rail's entries, top group from the top and bottom group from the bottom.
rail_browse=232 rail_set=356 rail_test=574

fail()
{
    echo "FAIL: $*"
    [ -f "$log" ] && { echo "--- application log"; tail -n 30 "$log"; }
    exit 1
}

road_cleanup()
{
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    [ -n "${KEEP:-}" ] && cp "$work"/*.wav "$KEEP/" 2>/dev/null
    rm -rf "$work"
}
trap road_cleanup EXIT

# road_needs <tool>...: fails without one of them; exits 77 (skipped) without jackd.
road_needs()
{
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"
    done
    command -v jackd >/dev/null || { echo "no jackd: skipped"; exit 77; }
}

# road_display <close_window>: the display the test run gives (a display of its own: the
# roads run under tests/support/on-own-display.sh), else our own Xvfb.
road_display()
{
    if [ -z "${DISPLAY:-}" ]; then
        local display_file="$work/display"
        Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$display_file" \
            >/dev/null 2>&1 &
        xvfb_pid=$!
        wait_for --while "$xvfb_pid" "Xvfb to open a display" test -s "$display_file" ||
            fail "$wait_failure"
        export DISPLAY=":$(head -n 1 "$display_file")"
    fi
    "$1" --prepare || fail "cannot reach the X display $DISPLAY"
}

# road_jack <name> <period>: our own JACK server at 48 kHz, so that no other client named like
# Kavra's shares it.
road_jack()
{
    export JACK_DEFAULT_SERVER="$1-$$"
    start_jack_dummy 48000 "$2" "$jack_log" || fail "$wait_failure"
}

# road_install_synth <bundle>: the instrument in the fresh HOME's ~/.vst3.
road_install_synth()
{
    mkdir -p "$home/.vst3"
    cp -r "$1" "$home/.vst3/" || fail "cannot copy the test instrument"
}

# road_start_kavra: Kavra started and its window found. A JACK server without realtime priority
# on a busy machine now and then refuses a client for a moment; Kavra then runs silent, or on
# another device, and is started again, three times at most.
road_start_kavra()
{
    local attempt
    for attempt in 1 2 3; do
        road_start_kavra_once
        # The engine opens its device before the window shows.
        wait_for --limit 20 "Kavra's JACK ports" kavra_on_jack && return 0
        echo "Kavra's JACK client was refused (start $attempt): started again"
        road_stop_kavra
    done
    fail "Kavra could not open the JACK device in 3 starts"
}

road_start_kavra_once()
{
    HOME=$home "$kavra" >>"$log" 2>&1 &
    app_pid=$!
    window=""
    wait_for --while "$app_pid" "the window named Kavra to show" road_find_window ||
        fail "$wait_failure"
    sleep 1
    origin=($(xdotool getwindowgeometry "$window" |
        sed -n 's/.*Position: *\([0-9-]*\),\([0-9-]*\).*/\1 \2/p'))
}

road_find_window()
{
    window=$(xdotool search --onlyvisible --name '^Kavra$' 2>/dev/null | head -n 1)
    [ -n "$window" ]
}

road_stop_kavra()
{
    kill -INT "$app_pid"
    wait_for --limit 10 "Kavra to end after SIGINT" process_ended "$app_pid" ||
        fail "Kavra still running 10 s after SIGINT"
    wait "$app_pid" 2>/dev/null
    app_pid=""
}

# --sync waits until the pointer is there: bounded, in case it never gets there. A pointer that
# is there already (the same spot clicked twice) never moves, and --sync would wait out its
# bound and lose the click: it is clicked where it is.
click()
{
    local x=$((origin[0] + $1)) y=$((origin[1] + $2))
    if [ "$(xdotool getmouselocation 2>/dev/null | cut -d' ' -f1-2)" = "x:$x y:$y" ]; then
        xdotool click 1
    else
        timeout 10 xdotool mousemove --sync $x $y click 1
    fi
    sleep 0.3
}
rebuilds() { grep -c "graph rebuilt" "$log"; }
# rebuilt_since <count>: Kavra rebuilt its graph since `rebuilds` gave the count (a load took).
rebuilt_since() { [ "$(rebuilds)" -gt "$1" ]; }

# road_load_set <row y>: the rail's Set entry, then the set panel's row at that height. A busy
# machine can list the rows after the click came: the row is clicked again while nothing loads
# (the rail's entry only once: a second click could close the panel). Returns 1, with
# $wait_failure, when no click loaded the set.
road_load_set()
{
    local before
    before=$(rebuilds)
    click 39 $rail_set
    act_until "Kavra to rebuild its graph" road_click_after_a_pause 588 "$1" -- \
        rebuilt_since "$before"
}
road_click_after_a_pause() { sleep 1; click "$@"; }

# road_save_again <project.json>: Ctrl+S into a set saved before writes its file again (a newer
# time or another size); pressed again while it does not. Returns 1, with $wait_failure, when no
# press saved the set.
road_save_again()
{
    local stamp
    stamp=$(road_file_stamp "$1")
    sleep 1.1 # a save within the same second shows in the size only
    act_until "the set to be saved again" xdotool key ctrl+s -- road_stamp_differs "$1" "$stamp"
}
road_file_stamp() { stat -c %Y.%s "$1" 2>/dev/null; }
road_stamp_differs() { [ "$(road_file_stamp "$1")" != "$2" ]; }

# road_choose_file <title pattern> <what opened it> <text> [--open]: waits for JUCE's file
# chooser, types the text into its name box (along the bottom, above the buttons) and presses
# Return; with --open, then clicks Open, the right-hand button (a VST3 bundle is a folder: Return
# goes into it). On a loaded machine the click can come before the box takes it, and the text
# goes nowhere: a chooser still open then gets the text again, three times at most.
road_choose_file()
{
    dialog=""
    wait_for "a file chooser titled like $1" road_find_dialog "$1" || fail "$2 ($wait_failure)"
    sleep 0.5
    dpos=($(xdotool getwindowgeometry "$dialog" |
        sed -n 's/.*Position: *\([0-9-]*\),\([0-9-]*\).*/\1 \2/p'))
    dsize=($(xdotool getwindowgeometry "$dialog" |
        sed -n 's/.*Geometry: *\([0-9]*\)x\([0-9]*\).*/\1 \2/p'))
    act_until "the file chooser to close" road_type_into_chooser "$3" "${4:-}" -- \
        road_dialog_closed ||
        fail "the file chooser titled like $1 stayed open after the name was typed 3 times"
}

# road_type_into_chooser <text> [--open]: the typing and clicks of road_choose_file, once.
road_type_into_chooser()
{
    xdotool mousemove --sync $((dpos[0] + dsize[0] / 2)) $((dpos[1] + dsize[1] - 63)) click 1
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
    if [ "$2" = --open ]; then
        sleep 0.5
        xdotool mousemove --sync $((dpos[0] + dsize[0] - 55)) $((dpos[1] + dsize[1] - 23)) click 1
    fi
}

# The chooser found by road_find_dialog is no longer among the visible windows.
road_dialog_closed() { ! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$dialog"; }

road_find_dialog()
{
    dialog=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$dialog" ]
}

# road_test_note <name> [seconds]: records Kavra's two outputs into $work/<name>.wav for 4 s (or
# as long as asked: a long release needs longer) while the rail's Test entry plays the 2 s test
# note; sets $note_summary to "PEAK_DB SOUNDING_SECONDS LAST_SOUND_SECOND". A recording that
# something outside Kavra spoilt is made again; returns 1, with $recording_failure, when the one
# that stands is silent (record_outputs).
road_test_note()
{
    note_summary=""
    record_outputs "$work/$1.wav" "${2:-4}" "$jack_log" "$log" click 39 $rail_test || return 1
    note_summary=$(python3 "$here/level.py" "$work/$1.wav" --summary)
}
