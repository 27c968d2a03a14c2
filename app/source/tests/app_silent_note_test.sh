#!/usr/bin/env bash
# A note that Kavra loses fails the test that records it at once, however the machine is doing:
# the device-rate test runs one setting (48000 Hz, period 1024) with track 1 muted in its sets
# (MUTED=1). The rail's test note then reaches Kavra, which says so in its log, the recorder is
# connected and the server misses nothing, yet the outputs stay silent. The run must fail at its
# first note, saying that Kavra lost it, and never record again for a silence alone (a retake
# for a press that a busy machine lost, or a server that stalled, is allowed and shown).
#
#   app_silent_note_test.sh <the device-rate test's arguments...>
#
# Exit 77 (skipped) only without jackd. A guard that skips guards nothing: a run that ends in
# any other way, a note that "cannot be judged" on a busy machine or a server without realtime
# scheduling included, fails it.
set -u
command -v jackd >/dev/null || { echo "no jackd: skipped"; exit 77; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
MUTED=1 RATES=48000 PERIODS=1024 bash "$(dirname "$0")/app_device_rates_test.sh" "$@" >"$out" 2>&1
status=$?
grep "recording again" "$out"
expected="FAIL: 48000 Hz / 1024, DPF synth: note.wav holds no sound, though Kavra played the test note"
outside="never reached Kavra|the server missed|the recorder"
if [ "$status" = 1 ] && grep -qF "$expected" "$out" &&
    ! grep "recording again" "$out" | grep -qvE "$outside"; then
    echo "a silent note on a muted track failed the device-rate test at once: ok"
    grep -F "$expected" "$out"
    exit 0
fi
echo "FAIL: the device-rate test with a muted track ended with status $status; expected it to fail"
echo "at the first note, saying that Kavra lost it. Its output:"
cat "$out"
exit 1
