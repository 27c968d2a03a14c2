#!/usr/bin/env bash
# on-own-display.sh <command> [<argument>...]
#
# Runs the command on an X display of its own: a fresh Xvfb that no other test draws on. Tests
# that send real X input (xdotool) or wait for the keyboard focus run under it, so that the
# windows of the tests ctest runs beside them cannot take their clicks, keys or focus. The display
# goes when the command ends; the command's exit status is this script's. Without Xvfb the
# command runs on the display it was given.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/waiting.sh"

command -v Xvfb >/dev/null || exec "$@"

# -displayfd picks a free display number and writes it once the server takes clients.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$display_file" \
    >/dev/null 2>&1 &
xvfb_pid=$!
stop_display()
{
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    rm -f "$display_file"
}
trap stop_display EXIT

if ! wait_for --while "$xvfb_pid" "Xvfb to open a display of its own" test -s "$display_file"; then
    echo "on-own-display: $wait_failure" >&2
    exit 1
fi
export DISPLAY=":$(head -n 1 "$display_file")"

"$@"
