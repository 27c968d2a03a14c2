#!/usr/bin/env bash
# The test scripts' shared waiting (waiting.sh) and display (on-own-display.sh): a wait ends as
# soon as its condition holds, and one that cannot end says what it awaited; a command run on a
# display of its own gets a fresh display, reachable and not the one it was given, its exit status
# comes back, and the display goes with it.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/waiting.sh"
failures=0
check()
{
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: got \"$2\", expected \"$3\""
        failures=$((failures + 1))
    fi
}

# --- wait_for: one case per line: arguments | exit status | $wait_failure
tries=0
third_try() { tries=$((tries + 1)); [ $tries -ge 3 ]; }
sleep 30 &
living=$!
sleep 0 &
ended=$!
wait "$ended"
while IFS='|' read -r name args status message; do
    tries=0
    start=$SECONDS
    eval "wait_for $args"
    check "$name: status" "$?" "$status"
    check "$name: message" "$wait_failure" "$message"
    [ $((SECONDS - start)) -le 3 ] || check "$name: ended after" "$((SECONDS - start)) s" "at most 3 s"
done <<LINES
holds at once|"the truth" true|0|
holds at the third try|--while $living "the third try" third_try|0|
never holds|--limit 1 "the sky to fall" false|1|timed out after 1 s waiting for the sky to fall
the process ended first|--while $ended "a window" false|1|process $ended ended while waiting for a window
LINES
kill "$living"

# --- on-own-display.sh
if command -v Xvfb >/dev/null && command -v xdpyinfo >/dev/null; then
    given=${DISPLAY:-none}
    own=$("$here/on-own-display.sh" bash -c 'xdpyinfo >/dev/null && echo "$DISPLAY"')
    check "the command's display is reachable" "$?" 0
    [ -n "$own" ] && [ "$own" != "$given" ] ||
        check "a display of its own" "$own" "not $given"
    DISPLAY=$own xdpyinfo >/dev/null 2>&1
    check "the display is gone after the command" "$?" 1
    "$here/on-own-display.sh" bash -c 'exit 7'
    check "the command's exit status" "$?" 7
else
    echo "no Xvfb or xdpyinfo: on-own-display.sh not checked"
fi

[ $failures = 0 ] || exit 1
echo "waiting and own displays: ok"
