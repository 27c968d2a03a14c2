#!/usr/bin/env bash
# Starts Kavra on the test display, checks that its main window "Kavra" opens at 1100 by 680,
# closes it as a window manager would and expects the application to quit cleanly.
set -u
kavra=$1
closer=$2
if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: run under Xvfb (scripts/run-tests.sh starts one)"
    exit 1
fi
"$closer" --prepare || { echo "cannot reach the X display $DISPLAY"; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home "$kavra" >"$home/log" 2>&1 &
pid=$!
size=$("$closer" Kavra 30)
found=$?
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"
    echo "Kavra did not quit after its window was closed"
    exit 1
fi
wait "$pid"
status=$?
[ "$found" -eq 0 ] || { echo "no window titled Kavra appeared"; cat "$home/log"; exit 1; }
[ "$size" = "1100x680" ] || { echo "window size $size, expected 1100x680"; exit 1; }
[ "$status" -eq 0 ] || { echo "Kavra exited with $status"; cat "$home/log"; exit 1; }
echo "window Kavra $size opened and closed cleanly"
