#!/usr/bin/env bash
# The running application plays at the device's own rate and period. For each JACK dummy
# server setting (44100 and 48000 Hz, periods 64, 256, 1024 and 2048) a private server starts,
# Kavra starts on it and loads two sets from the set panel: the DPF synth, then the JUCE test
# synth, each followed by the DPF gain (at its 1.0) and the DPF block check. The rail's test note
# (C4, 2 s) is recorded from Kavra's ports with jack_rec: its pitch must lie within 5 cents of
# 261.63 Hz and its level within 1 dB of the expected one. At 48000/256 the period then changes
# to 1024 while Kavra runs (jack_bufsize), and a third set that opens the device's inputs
# changes the device: the note stays in tune after each. Kavra quits with instances of both
# frameworks loaded: no "DPF warning" may reach its log, and the block checks, which write what
# they saw on each deactivation, count no block longer than they were set up for.
#
#   app_device_rates_test.sh <Kavra> <close_window> <new-rack.project.json> <KavraDpfSynth.vst3>
#                            <KavraTestSynth.vst3> <KavraDpfGain.vst3> <KavraDpfBlockCheck.vst3>
#
# Needs jackd2 (jackd, jack_rec, jack_lsp, jack_bufsize), xdotool and python3; exit 77
# (skipped) without jackd, and when a note cannot be judged (record_outputs: a silent recording
# in each of whose retakes the server and the recorder were late for most of the note): the other
# notes are still measured, and each one not judged is said, with why. By hand: RATES="48000" PERIODS="1024" limit the settings, and KEEP=<dir>
# keeps every recording there. MUTED=1 mutes track 1 in every set: Kavra plays the test note into
# a muted track and its outputs stay silent, so the test must fail at the first note, naming
# Kavra, without recording again (app_silent_note_test.sh runs it so).
source "$(dirname "$0")/app_test_lib.sh"
source "$(dirname "$0")/../../../tests/support/recording.sh"
app_setup "$1" "$2"
template=$3
# The plug-ins go where a user keeps them: Kavra loads a set's plug-ins from the VST3 folders.
mkdir -p "$app_home/.vst3"
cp -r "$4" "$5" "$6" "$7" "$app_home/.vst3/" || app_fail "cannot copy the plug-ins"
in_vst3() { echo "$app_home/.vst3/$(basename "$1")"; }
dpf_synth=$(in_vst3 "$4") juce_synth=$(in_vst3 "$5") dpf_gain=$(in_vst3 "$6")
block_check=$(in_vst3 "$7")
tone="$(cd "$(dirname "$0")" && pwd)/../../../tests/road/tone.py"
command -v jackd >/dev/null || { echo "no jackd: skipped"; exit 77; }
command -v python3 >/dev/null || app_fail "python3 is missing (scripts/install-deps.sh)"

sets="$app_home/Music/Kavra Rack/Sets"
report="$app_home/blocks.txt"
export KAVRA_BLOCK_CHECK_REPORT=$report
export JACK_NO_AUDIO_RESERVATION=1
jack_pid=""
stop_jack()
{
    [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
    jack_pid=""
}
trap 'stop_jack; app_cleanup' EXIT

# --- The sets: a chain on track 1 (and, for the device change, a live input on track 2).
write_set()
{
    mkdir -p "$sets/$1.quorrack"
    python3 - "$template" "$sets/$1.quorrack/project.json" "$2" "$dpf_gain" "$block_check" \
        "${3:-}" "${MUTED:-}" <<'PY'
import json, sys
template, out, synth, gain, check, live_device, muted = sys.argv[1:8]
def slot(kind, target, path, parameters):
    return {"bypassed": False, "identity": {"format": "vst3", "path": path},
            "input_channel_base": -1, "input_device": None, "kind": kind,
            "name": path.rsplit("/", 1)[-1][:-5], "parameters": parameters, "preset_name": None,
            "state_ref": None, "target_type": target, "template_ref": None}
project = json.load(open(template))
project["selected_track"] = 0
track = project["tracks"][0]
track["voice"] = slot("Voice", "VstInstrument", synth, {})
track["fx"] = [slot("Fx", "VstFx", gain, {}), slot("Fx", "VstFx", check, {})]
track["muted"] = muted == "1"
if live_device:
    live = slot("Voice", "AudioInput", "", {})
    live.update({"identity": None, "input_channel_base": 0, "input_device": live_device,
                 "name": "Live input"})
    project["tracks"][1]["voice"] = live
json.dump(project, open(out, "w"), indent=2)
PY
}
write_set "A dpf" "$dpf_synth"
write_set "B juce" "$juce_synth"
write_set "C device" "$dpf_synth" system
row_y() { echo $((273 + 48 * $1)); } # the set panel's rows, sorted by name

# --- One JACK server per setting, under a private name.
start_jack()
{
    export JACK_DEFAULT_SERVER="kavra-rates-$$-$1-$2"
    start_jack_dummy "$1" "$2" "$app_home/jack.log" || app_fail "$wait_failure"
}

rebuilds() { grep -c "graph rebuilt" "$app_home/log"; }
rebuilt_since() { [ "$(rebuilds)" -gt "$1" ]; }
# On a busy machine a click can come before the set panel lists its rows: the row is clicked
# again while nothing loads (the rail's entry only once: a second click could close the panel).
load_set()
{
    local before
    before=$(rebuilds)
    app_click 39 356 # the rail's Set entry
    act_until "Kavra to rebuild its graph" click_after_a_pause 588 "$(row_y "$1")" -- \
        rebuilt_since "$before" ||
        app_fail "the set panel's row $1 loaded nothing ($wait_failure)"
    sleep 0.5
}
click_after_a_pause() { sleep 1; app_click "$@"; }

# Records the rail's test note from Kavra's ports into $app_home/note.wav. A recording that
# something outside Kavra spoilt is made again; a silent one that stands fails (record_outputs).
# One that cannot be judged is said and listed in $unjudged; returns 1 then.
unjudged=()
record_note()
{
    local wav="$app_home/note.wav" status
    # The rail's Test: C4 for 2 s
    record_outputs "$wav" 3 "$app_home/jack.log" "$app_home/log" app_click 39 574
    status=$?
    if [ "$status" = 2 ]; then
        echo "$1: $recording_failure"
        unjudged+=("$1")
        return 1
    fi
    [ "$status" = 0 ] || app_fail "$1: $recording_failure"
    [ -n "${KEEP:-}" ] && cp "$wav" "$KEEP/$(echo "$1" | tr " /:,>" "_____").wav"
    return 0
}

# Checks the test note's pitch and level.
expected_db=$(python3 -c "import math; print(20 * math.log10(100 / 127 * 0.5 / math.sqrt(2)))")
check_note()
{
    local name=$1 frequency db seconds cents
    record_note "$name" || return 0
    read -r frequency db seconds < <(python3 "$tone" "$app_home/note.wav")
    kill -0 "$app_pid" 2>/dev/null || app_fail "$name: Kavra ended while the note played"
    cents=$(python3 -c "import math; print('%.2f' % (1200 * math.log2(max($frequency, 1) / 261.6256)))")
    echo "$name: $frequency Hz ($cents cents), $db dBFS over $seconds s"
    python3 -c "import sys; sys.exit(0 if abs($cents) <= 5 else 1)" ||
        app_fail "$name: the note plays at $frequency Hz, $cents cents from C4"
    python3 -c "import sys; sys.exit(0 if abs($db - ($expected_db)) <= 1 else 1)" ||
        app_fail "$name: the note plays at $db dBFS, expected $expected_db"
}

for rate in ${RATES:-44100 48000}; do
    for period in ${PERIODS:-64 256 1024 2048}; do
        start_jack "$rate" "$period"
        app_start_on_jack
        sleep 1
        app_click 600 660 # an empty spot: the main component takes the focus
        load_set 0
        check_note "$rate Hz / $period, DPF synth"
        load_set 1
        check_note "$rate Hz / $period, JUCE synth"
        if [ "$rate/$period" = 48000/256 ]; then
            load_set 0
            jack_bufsize 1024 >/dev/null 2>&1 || app_fail "jack_bufsize could not change the period"
            sleep 1.5 # the engine looks at the device's settings once a second
            check_note "$rate Hz / 256 -> 1024 while running, DPF synth"
            load_set 2
            check_note "$rate Hz / 1024, after the device change, DPF synth"
            load_set 1
        fi
        app_stop_within 10
        stop_jack
    done
done

grep -q "DPF warning" "$app_home/log" && app_fail "DPF warned: $(grep "DPF warning" "$app_home/log" | head -n 3)"
read -r lines over_long < <(awk '{ n++; split($NF, a, "="); s += a[2] } END { print n + 0, s + 0 }' "$report")
[ "$lines" -gt 0 ] || app_fail "the block checks reported nothing"
[ "$over_long" = 0 ] || app_fail "the block checks saw $over_long blocks longer than their set-up"
if [ ${#unjudged[@]} -gt 0 ]; then
    echo "device rates: skipped: ${#unjudged[@]} notes cannot be judged (said above):"
    printf "    %s\n" "${unjudged[@]}"
    echo "the other notes passed, and the block checks ($lines reports, none over-long); no DPF warning"
    exit 77
fi
echo "device rates: ok ($lines block-check reports, no block over-long, no DPF warning)"
exit 0
