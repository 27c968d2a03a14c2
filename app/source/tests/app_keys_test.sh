#!/usr/bin/env bash
# Real keys through xdotool into the running Kavra: F11 enters full screen and leaves it again
# at 1100 x 680; on the perform page Space starts the sequencer's transport and stops it again
# (the transport strip changes and changes back), Shift+Space does not. The transport runs in
# the audio callback, so the Space check needs the JACK server.
source "$(dirname "$0")/app_test_lib.sh"
app_setup "$1" "$2"

on_jack=""
if app_jack_answers; then
    on_jack=1
    app_start_on_jack
else
    app_start
    app_wait_window
fi
screen=$(xdotool getdisplaygeometry | tr ' ' 'x')

# The first click gives the window the keyboard focus: an empty spot of the page.
app_click 900 640
sleep 0.3

# A busy machine can lose a key press: each key is pressed again while its result does not show.
act_until "the window to be $screen" xdotool key F11 -- app_has_size "$screen" ||
    app_fail "F11: size $(app_size), expected the screen $screen ($wait_failure)"
act_until "the window to be 1100x680" xdotool key F11 -- app_has_size "1100x680" ||
    app_fail "F11 again: size $(app_size), expected 1100x680 ($wait_failure)"

echo "F11 went to $screen and back to 1100x680"

if [ -n "$on_jack" ]; then
    shot="$app_home/shot.png"
    strip() { app_shot "$shot"; app_signature "$shot" 160 50 80 200; }
    app_click 39 46     # the rail's "Perform"
    app_click 600 660   # an empty spot of the page
    xdotool mousemove 1000 1000
    sleep 0.5
    stopped=$(strip)
    xdotool key shift+space
    sleep 0.5
    [ "$(strip)" = "$stopped" ] || app_fail "Shift+Space changed the transport strip"
    strip_is() { [ "$(strip)" = "$1" ]; }
    strip_is_not() { [ "$(strip)" != "$1" ]; }
    act_until "the transport strip to change" xdotool key space -- strip_is_not "$stopped" ||
        app_fail "Space did not start the transport ($wait_failure)"
    act_until "the transport strip to be as before" xdotool key space -- strip_is "$stopped" ||
        app_fail "Space again did not stop the transport ($wait_failure)"
    echo "Space started and stopped the transport; Shift+Space did nothing"
elif [ -n "${KAVRA_EXPECT_JACK:-}" ]; then
    app_fail "the JACK server the tests started is gone"
fi
app_stop_within 6
