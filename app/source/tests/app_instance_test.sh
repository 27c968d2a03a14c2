#!/usr/bin/env bash
# The real Kavra on the test display: exactly one window "Kavra" at 1100 x 680; a second launch
# from the same HOME hands over and exits 0 within a few seconds, leaving one window; a launch
# from another HOME runs beside it; SIGINT during a library refresh ends the application in
# under 6 s with no quor-refresh process left behind. The refresh scans copies of a plug-in that
# is slow to load (the third argument), so it runs long.
source "$(dirname "$0")/app_test_lib.sh"
app_setup "$1" "$2"
slow=$3
for i in $(seq 1 20); do
    bundle="$app_home/.vst3/KavraTestSlow$i.vst3"
    mkdir -p "$bundle"
    cp -r "$slow/Contents" "$bundle/"
    mv "$bundle/Contents/x86_64-linux/KavraTestSlow.so" "$bundle/Contents/x86_64-linux/KavraTestSlow$i.so"
done

app_start
app_wait_window
[ "$(app_windows | wc -l)" -eq 1 ] || app_fail "expected one window named Kavra: $(app_windows)"
[ "$(app_size)" = "1100x680" ] || app_fail "window size $(app_size), expected 1100x680"

HOME=$app_home "$app_binary" >"$app_home/second.log" 2>&1 &
app_wait_exit $! "a second launch"
[ "$app_status" -eq 0 ] || app_fail "the second launch exited with $app_status"
sleep 0.5
[ "$(app_windows | wc -l)" -eq 1 ] || app_fail "after a second launch: $(app_windows | wc -l) windows"
kill -0 "$app_pid" 2>/dev/null || app_fail "the first instance ended after the second launch"

# The lock follows HOME: a Kavra of another home (a musician's while tests run) is no instance
# of this one, and both run.
other_home="$app_home/other-home"
mkdir -p "$other_home"
HOME=$other_home "$app_binary" >"$app_home/other.log" 2>&1 &
other_pid=$!
two_windows() { [ "$(app_windows | wc -l)" -eq 2 ]; }
if ! wait_for --while "$other_pid" "a second window named Kavra to show" two_windows; then
    kill -0 "$other_pid" 2>/dev/null ||
        app_fail "a launch with another HOME ended: $(cat "$app_home/other.log")"
    app_fail "a launch with another HOME opened no window of its own ($wait_failure)"
fi
kill -INT "$other_pid"
app_wait_exit "$other_pid" "the instance of another HOME, after SIGINT,"
kill -0 "$app_pid" 2>/dev/null || app_fail "the first instance ended beside another HOME's"

app_click 195 150 # "Run First Refresh" on the setup page of a fresh HOME
refresh_started() { [ -n "$(app_refresh_children)" ]; }
wait_for "the refresh to start quor-refresh" refresh_started ||
    app_fail "the refresh did not start quor-refresh ($wait_failure)"
sleep 1
[ -n "$(app_refresh_children)" ] || app_fail "the refresh ended too soon to be interrupted"
app_stop_within 6
sleep 0.2
[ -z "$(app_refresh_children)" ] || app_fail "quor-refresh still running: $(app_refresh_children)"
echo "one window 1100x680; second launch exit 0; another HOME's ran beside it;" \
    "SIGINT during a refresh ended Kavra in ${app_stop_ms} ms and its quor-refresh"
