#!/usr/bin/env bash
# Starts Kavra on the test display, checks that its main window "Kavra" opens at 1100 by 680,
# closes it as a window manager would and expects the application to quit cleanly.
source "$(dirname "$0")/app_test_lib.sh"
app_setup "$1" "$2"
closer=$2

app_start
size=$("$closer" Kavra "$kavra_wait_seconds") ||
    app_fail "no window titled Kavra appeared within $kavra_wait_seconds s"
app_wait_exit "$app_pid" "Kavra, its window closed,"
app_pid=""
[ "$size" = "1100x680" ] || app_fail "window size $size, expected 1100x680"
[ "$app_status" -eq 0 ] || app_fail "Kavra exited with $app_status"
echo "window Kavra $size opened and closed cleanly"
