#!/usr/bin/env bash
# Real keys through xdotool into the running Kavra: F11 enters full screen and leaves it again
# at 1100 x 680.
source "$(dirname "$0")/app_test_lib.sh"
app_setup "$1" "$2"

app_start
app_wait_window 30
screen=$(xdotool getdisplaygeometry | tr ' ' 'x')

# The first click gives the window the keyboard focus: an empty spot of the page.
app_click 900 640
sleep 0.3

xdotool key F11
app_wait_size "$screen" 5 || app_fail "F11: size $(app_size), expected the screen $screen"
xdotool key F11
app_wait_size "1100x680" 5 || app_fail "F11 again: size $(app_size), expected 1100x680"

app_stop_within 6
echo "F11 went to $screen and back to 1100x680"
