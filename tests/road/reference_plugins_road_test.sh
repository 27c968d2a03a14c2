#!/usr/bin/env bash
# Plug-ins made with Steinberg's own VST3 SDK, as a musician meets them, from outside on the real
# binaries: the nine reference bundles in a fresh HOME's ~/.vst3; quor-refresh registers every
# plug-in in them and reports no scan failure; from the Plugins tab's instrument cards, mda JX10,
# DX10, Piano and EPiano (one bundle) each load on a track of their own, play the rail's test
# note at C4 (within 10 cents) and keep their own names in the saved set; among those tracks, 50
# track switches (clicks on the track cards) and 20 Panics (Escape), each after a test note:
# Kavra keeps running and the recording falls silent after every Panic; the Host Checker as a
# voice and as an effect through test notes, Panic, track switches, a save and a reload, with no
# Error among the lines it prints to Kavra's standard error.
#
#   reference_plugins_road_test.sh <Kavra> <quor-refresh> <close_window> <reference folder>
#
# Exit 77 (skipped) without the reference folder or jackd. Its own JACK dummy server (256 frames)
# under a private name. Needs xdotool, jackd2 (jackd, jack_rec, jack_lsp) and python3.
# Each part reports what it finds and the run goes on, so that one fault does not hide the next:
# the test fails at its end when any part failed (at once when Kavra is gone).
set -u
kavra=$1 refresh=$2 close_window=$3 references=$4
[ -d "$references" ] || { echo "no reference plug-ins at $references: skipped"; exit 77; }
source "$(dirname "$0")/road_lib.sh"
problems=0
step() { echo "[$SECONDS s] $*"; }
problem()
{
    echo "PROBLEM: $*"
    problems=$((problems + 1))
}
library="$home/.config/Kavra/Library"
sets="$home/Music/Kavra Rack/Sets"
set_folder="$sets/Reference Set.quorrack"

road_needs xdotool python3
road_display "$close_window"
road_jack kavra-references 256
mkdir -p "$home/.vst3"
cp -r "$references"/*.vst3 "$home/.vst3/" || fail "cannot copy the reference bundles"
chmod -R u+w "$home/.vst3" # the folder's own copies are read-only; the clean-up removes these

# --- The scan: every plug-in that the bundles declare is registered, and nothing failed.
# (The SDK writes each bundle's classes into its moduleinfo.json, in JSON with trailing commas.)
declared()
{
    python3 - "$home/.vst3" <<'EOF'
import glob, json, re, sys
for info in sorted(glob.glob(sys.argv[1] + "/*.vst3/Contents/Resources/moduleinfo.json")):
    text = re.sub(r",(\s*[}\]])", r"\1", open(info, encoding="utf-8").read())
    for c in json.loads(text)["Classes"]:
        if c["Category"] == "Audio Module Class":
            print(c["Name"])
EOF
}
HOME=$home "$refresh" "$library" >"$work/refresh.out" 2>&1 ||
    fail "quor-refresh: $(tail -n 3 "$work/refresh.out")"
grep -E "Scan failed|VST3 scanned" "$work/refresh.out"
grep -Eq "Scan failed +0 " "$work/refresh.out" ||
    problem "the scan reports a failure: $(grep -v '^@PROGRESS' "$work/refresh.out")"
missing=$(declared | python3 -c "
import json, sys
registered = {p['product'] for p in json.load(open(sys.argv[1]))['plugins']}
print('\n'.join(n for n in sys.stdin.read().splitlines() if n not in registered))
" "$library/registry/plugins.json")
if [ -n "$missing" ]; then
    problem "the registry lacks: $missing"
else
    echo "scan: all $(declared | wc -l) declared plug-ins registered"
fi

# --- Where things are, in the window's own coordinates (1100 x 680)
rail_perform=46 rail_panic=635
track_card() { echo "$((152 + 124 * ($1 % 8))) $((82 + 72 * ($1 / 8)))"; } # the perform grid
add_fx="222 325"           # "+ FX" in the chain row of a track without a voice
plugins_tab="338 30" instrument_chip="224 74"
# The Plugins tab's grid: five columns of 200 x 230 from (88, 98), in the plug-in index's order.
grid_cell() { echo "$((188 + 200 * ($1 % 5))) $((213 + 230 * ($1 / 5)))"; }
# The position of a plug-in among the cards of a kind, read from the plug-in index: the
# instrument chip shows the instruments; the browser that "+ FX" opens shows every plug-in
# whose categories name "Fx" (the Host Checker's are "Fx|Instrument").
rank_of()
{
    python3 - "$library/index/plugin-index.json" "$1" "$2" <<'PY'
import json, sys
cards, kind, name = json.load(open(sys.argv[1]))["plugins"], sys.argv[2], sys.argv[3]
def shown(c):
    if kind == "instrument":
        return c["type"] == "instrument"
    return c["type"] == "fx" or any("Fx" in cat.split("|") for cat in c.get("categories", []))
names = [c["product"] for c in cards if shown(c)]
print(names.index(name) if name in names else -1)
PY
}

at() { click $1; }
alive() { kill -0 "$app_pid" 2>/dev/null || fail "Kavra is gone ($1)"; }
select_track() { at "$(track_card "$1")"; }

# load_card <kind> <plug-in name> <what it is for>: taps the plug-in's card in the Plugins tab
# (through the instrument chip, or in the browser that "+ FX" opened) and waits for the rebuild.
load_card()
{
    local rank n
    rank=$(rank_of "$1" "$2")
    [ "$rank" -ge 0 ] || { problem "$3: no card for $2 among the $1 cards"; return 1; }
    n=$(rebuilds)
    if [ "$1" = instrument ]; then
        click 39 $rail_browse
        at "$plugins_tab"
        at "$instrument_chip"
    else
        at "$plugins_tab" # "+ FX" opens the browser, locked to effects, on its Presets tab
    fi
    at "$(grid_cell "$rank")"
    if wait_for "Kavra to rebuild its graph" rebuilt_since "$n"; then
        sleep 0.5
        alive "$3"
        return 0
    fi
    alive "$3"
    problem "$3: the card of $2 loaded nothing ($wait_failure)"
    return 1
}

# check_pitch <label> <Hz> <--near|--pitch>: the rail's test note on the selected track sounds at
# its C4 (Hz) within 10 cents, measured as tone.py's option says: the strongest partial near
# it, or the fundamental. The recording holds the whole release: JX10's first program takes
# about three seconds to fall silent after its key is let go.
check_pitch()
{
    local summary frequency db seconds cents
    road_test_note "$1" 7 || { problem "$1: $recording_failure"; return; }
    summary=$note_summary
    read -r frequency db seconds < <(python3 "$here/tone.py" "$work/$1.wav" "$3" "$2")
    alive "$1"
    cents=$(awk -v f="$frequency" -v c="$2" 'BEGIN { printf "%.1f", 1200 * log((f > 1 ? f : 1) / c) / log(2) }')
    echo "$1: $frequency Hz ($cents cents from $2 Hz), $db dBFS over $seconds s; level: $summary"
    natural=$(echo "$summary" | cut -d' ' -f2) # how long the note and its release sound
    awk -v c="$cents" 'BEGIN { exit !(c >= -10 && c <= 10) }' ||
        problem "$1: the test note plays at $frequency Hz, $cents cents from C4"
}

# check_names <project.json> <when>: every track holds the plug-ins loaded on it (the voice's
# name, then the effects' names).
expected_names=("mda JX10" "mda DX10" "mda Piano" "mda EPiano" "VST3 Host Checker"
                "mda JX10|VST3 Host Checker")
check_names()
{
    local t got
    t=0
    while IFS= read -r got; do
        [ "$got" = "${expected_names[$t]}" ] ||
            problem "$2: track $((t + 1)) holds \"$got\", expected \"${expected_names[$t]}\""
        t=$((t + 1))
    done < <(python3 - "$1" "${#expected_names[@]}" <<'PY'
import json, sys
for t in json.load(open(sys.argv[1]))["tracks"][:int(sys.argv[2])]:
    print("|".join([(t["voice"] or {}).get("name", "")] + [f.get("name", "") for f in t["fx"]]))
PY
)
}

# --- The four mda instruments, each on its own track, each playing C4. DX10 tunes its operators
# for 44.1 kHz whatever rate it is set up for (hosted alone, outside Kavra, it does the same):
# at the JACK server's 48 kHz its C4 sounds 48000 / 44100 higher, 146.8 cents.
# JX10's first program, two detuned oscillators a fifth apart, has no steady period; its
# strongest partial near C4 is the note. DX10's FM sidebands outweigh its note; its period is it.
middle_c=(261.6256 284.7898 261.6256 261.6256)
pitch_measure=(--near --pitch --pitch --pitch)
started=$SECONDS
step "the mda instruments"
road_start_kavra
click 600 660 # an empty spot: the main component takes the focus
for t in 0 1 2 3; do
    name=${expected_names[$t]}
    select_track "$t"
    natural=2.0
    load_card instrument "$name" "$name on track $((t + 1))" &&
        check_pitch "$(echo "$name" | tr ' ' _)" "${middle_c[$t]}" "${pitch_measure[$t]}"
    sounds_for[$t]=$natural
done

# --- 50 track switches and 20 Panics among them. Each Panic comes half a second into a test
# note (which holds 2 s on its own) and is recorded: the sound, release included, must end at
# least 0.3 s before the note and its release end without a Panic. A Panic that does nothing
# leaves the sound its full length, give or take one 0.1 s level window. One that works cuts
# the piano's 2.1 s to 1.4 s; a busy machine can delay the Panic's click by a few tenths of a
# second, which a margin of 0.6 s did not allow for. (A VST3 plug-in hears
# All Sound Off only where it maps that controller; the mda instruments release their notes,
# JX10's first program over about three seconds: the recordings last 6 s.)
# Escape and the rail's Panic entry take turns.
# A recording is made again only when something outside Kavra spoilt it, as in road_test_note:
# the press that must reach Kavra is the test note's, which Kavra's log shows.
test_note_then_panic()
{
    click 39 $rail_test
    sleep 0.5
    if [ $(($1 % 2)) = 1 ]; then xdotool key Escape; else click 39 $rail_panic; fi
}
panic_failed=()
panic_note()
{
    # The note sounds half a second before its Panic, and the release after it.
    test_note_ms=500 record_outputs "$work/panic-$1.wav" 6 "$jack_log" "$log" \
        test_note_then_panic "$1" && return
    problem "Panic $1: $recording_failure"
    panic_failed[$1]=1
}
step "50 track switches, 20 Panics"
panics=0
for i in $(seq 1 50); do
    select_track $((i % 4))
    if [ $((i % 5)) = 1 ] || [ $((i % 5)) = 3 ]; then
        panics=$((panics + 1))
        panic_track[$panics]=$((i % 4))
        panic_note "$panics"
    fi
    alive "track switch $i"
done
# Each recording: where its sound starts and where its last sound ends ("- -" for silence).
python3 - "$here" "$work" "$panics" <<'PY' >"$work/panic-runs"
import sys
sys.path.insert(0, sys.argv[1])
from level import runs, windows
for n in range(1, int(sys.argv[3]) + 1):
    found = runs(list(windows("%s/panic-%d.wav" % (sys.argv[2], n))))
    print("%.1f %.1f" % (found[0][0], found[-1][0] + found[-1][1]) if found else "- -")
PY
n=0
while read -r first last_end; do
    n=$((n + 1))
    [ -n "${panic_failed[$n]:-}" ] && continue # said when it was recorded
    if [ "$first" = - ]; then
        problem "Panic $n: the test note before it did not sound"
        continue
    fi
    t=${panic_track[$n]}
    echo "Panic $n on track $((t + 1)): sound from $first s to $last_end s (${sounds_for[$t]} s without)"
    awk -v a="$first" -v b="$last_end" -v full="${sounds_for[$t]}" \
        'BEGIN { exit !(b <= 5.5 && b - a <= full - 0.3) }' ||
        problem "Panic $n: the sound went on from $first s until $last_end s of 6"
done <"$work/panic-runs"
[ "$n" = 20 ] || problem "$n Panic recordings, expected 20"

# --- The Host Checker as a voice (track 5), and as an effect after JX10 (track 6: the effect
# goes in first, on the empty track, where "+ FX" has its place)
step "the Host Checker"
# The notes through the Host Checker are played, not recorded: as a voice it sounds nothing.
play_test_note()
{
    click 39 $rail_test
    sleep 3
}
select_track 4
load_card instrument "VST3 Host Checker" "the Host Checker as a voice"
select_track 5
at "$add_fx"
load_card fx "VST3 Host Checker" "the Host Checker as an effect"
load_card instrument "mda JX10" "JX10 before the Host Checker"
for t in 4 5; do
    select_track "$t"
    play_test_note
    click 39 $rail_test
    sleep 0.5
    xdotool key Escape
    sleep 0.5
done
alive "the Host Checker's notes"

# --- Saved, and loaded again in a new Kavra: the same plug-ins on the same tracks
step "save, restart, reload"
xdotool key ctrl+s
road_choose_file '^Save set as$' "Ctrl+S opened no \"Save set as\" chooser" "Reference Set"
if wait_for "the set to be saved" test -f "$set_folder/project.json"; then
    check_names "$set_folder/project.json" "saved"
else
    problem "the first save: no set saved in $set_folder ($wait_failure)"
fi
road_stop_kavra
road_start_kavra
road_load_set 273 || problem "the saved set's row loaded nothing ($wait_failure)"
sleep 0.5
alive "the reload"
select_track 0
check_pitch "mda_JX10_reloaded" 261.6256 --near
for t in 4 5 1; do
    select_track "$t"
    play_test_note
done
xdotool key Escape
if road_save_again "$set_folder/project.json"; then
    check_names "$set_folder/project.json" "reloaded"
else
    problem "the save after the reload: $wait_failure"
fi
road_stop_kavra
echo "Kavra ran the reference plug-ins for $((SECONDS - started)) s"

# --- What the Host Checker recorded about its host. Two of its findings are about JUCE's own
# VST3 hosting (juce_VST3PluginFormat.cpp in JUCE 7.0.5), not about Kavra: JUCE's host context
# offers no IPlugInterfaceSupport, and JUCE connects the processor and the controller directly
# instead of through a proxy. Exactly those two are let through.
juce_own='IPlugInterfaceSupport not supported!|Processor and controller are directly connected'
grep -a "^HOSTCHECKER" "$log" | sort -u >"$work/checker"
grep -E "(Error|Warn):" "$work/checker" | while IFS= read -r line; do
    if echo "$line" | grep -Eq "$juce_own"; then
        echo "  $line   [JUCE's own VST3 hosting]"
    else
        echo "  $line"
    fi
done
if grep -E "Error:" "$work/checker" | grep -Ev "$juce_own" | grep -q .; then
    problem "the Host Checker recorded Errors: $(grep -E "Error:" "$work/checker" | grep -Ev "$juce_own")"
fi
[ -s "$work/checker" ] || problem "the Host Checker printed nothing: was it loaded?"

[ "$problems" = 0 ] || { echo "FAIL: $problems problems"; exit 1; }
echo "reference plug-ins: ok"
exit 0
