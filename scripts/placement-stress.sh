#!/usr/bin/env bash
# placement-stress.sh <build-dir> [runs] [lanes] [jack|nojack]: runs the placement tests (every
# case of kavra_placement_tests) <runs> times in a row in each of <lanes> lanes (300 and 1 by
# default) while busy loops keep every core busy. Each run has the failed-close recorder preloaded
# (tests/juce/FailedCloseRecorder.c) beside its open recorder, and a close() that failed (a
# descriptor closed twice, whose second close may hit another thread's file) fails the run like
# a failed test. A lane stops at its first failed run and keeps its log and record.
#
# The loops run at a lowered priority: they take every cycle nothing else wants, so each thread
# of the test competes for a core, and they leave the machine's other work first. Each lane has
# its own display and JACK server; with "nojack" the tests run silent, as without a device (on a
# machine this busy a JACK client's requests can time out, which fails these tests for reasons
# of its own). A run that takes ten minutes is stopped and fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
runs=${2:-300}
lanes=${3:-1}
jack=${4:-jack}
program="$build/app/source/kavra_placement_tests"
open_recorder="$build/tests/support/libkavra_open_recorder.so"
close_recorder="$build/tests/juce/libkavra_failed_close_recorder.so"
for file in "$program" "$open_recorder" "$close_recorder"; do
    [ -e "$file" ] || { echo "no $file: build kavra_placement_tests and kavra_failed_close_recorder" >&2; exit 2; }
done
out=$(mktemp -d /tmp/placement-stress.XXXXXX)
source "$root/scripts/test-services.sh"

busy=()
stop_busy() { [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true; }
trap stop_busy EXIT
for _ in $(seq "$(nproc)"); do
    nice -n 10 sh -c 'while :; do :; done' &
    busy+=($!)
done

run_lane()
{
    local lane=$1 run log closes
    unset DISPLAY
    export JACK_DEFAULT_SERVER="kavra-stress-$$-$lane"
    start_test_services
    trap stop_test_services EXIT
    if [ "$jack" = nojack ] && [ -n "$kavra_jack_pid" ]; then
        kill "$kavra_jack_pid"
        kavra_jack_pid=""
        unset KAVRA_EXPECT_JACK
    fi
    for run in $(seq "$runs"); do
        log="$out/lane$lane-run$run.log"
        closes="$out/lane$lane-run$run.closes"
        local status=0 why=""
        # Given the open record and both recorders, the program does not start itself again.
        KAVRA_OPEN_RECORD=$(mktemp "$out/record.XXXXXX") KAVRA_FAILED_CLOSES="$closes" \
            LD_PRELOAD="$open_recorder:$close_recorder" timeout 600 "$program" >"$log" 2>&1 ||
            status=$?
        if [ $status -ne 0 ]; then
            [ $status -eq 124 ] && why="$why, stopped after ten minutes"
            grep -q "Unable to connect to JACK server" "$log" && why="$why, a JACK client could not connect"
            echo "lane $lane: run $run failed (exit status $status$why): $log" >&2
            return 1
        fi
        if [ -s "$closes" ]; then
            echo "lane $lane: run $run closed a descriptor twice: $closes" >&2
            return 1
        fi
        rm -f "$log"
        echo "lane $lane: run $run passed, no failed close"
    done
}

lane_pids=()
for lane in $(seq "$lanes"); do
    run_lane "$lane" &
    lane_pids+=($!)
done
failed=0
for pid in "${lane_pids[@]}"; do
    wait "$pid" || failed=1
done
[ $failed -eq 0 ] && rm -rf "$out"
exit $failed
