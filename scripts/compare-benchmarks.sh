#!/usr/bin/env bash
# compare-benchmarks.sh [options] <before-rev> [after-rev]: builds two revisions in Release, each
# in its own git worktree, runs the engine, voice, browse-index and refresh benchmarks and times
# the quor-refresh program over one generated content set on both, then prints one table with
# the figures before, after and their ratio.
#
# The sides run interleaved (before after, after before, ...) so that a load change on a
# shared machine falls on both alike, and each figure is the median of its repetitions. The
# table also gives each side's spread over the rounds, (largest - smallest) / median, which is
# the noise a ratio has to beat. With valgrind installed, the engine's replayed
# benchmark without voices (a fixed iteration count, a deterministic engine) also runs under
# callgrind once per side, and its instruction counts are a second measure that load on the
# machine cannot move. Pinning with --cpus helps on a quiet machine; on a busy one it can put
# the runs on the very cores that are busy.
#
# Options:
#   --dir <folder>        worktrees, builds and results go here and stay (default: a temporary
#                         folder, removed at the end except for its results)
#   --rounds <n>          rounds of before/after (default 2)
#   --repetitions <n>     --benchmark_repetitions of each benchmark run (default 3)
#   --tool-runs <n>       quor-refresh runs per side and round (default 5)
#   --presets <n>         NKS files in the content set that quor-refresh reads (default 400)
#   --cpus <list>         pin every run to these CPUs with taskset, e.g. 2,3 (default: no pinning)
#   --jobs <n>            build jobs (default 3)
#   --no-callgrind        skip the instruction counts
#   --parts <list>        what to run this time, of benchmarks,tool,instructions (default: all);
#                         the table also shows what earlier runs with the same --dir left
#
# Nothing here fails on a slow figure: it measures, it does not judge.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() { sed -n '2,/^# Nothing/p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

work="" rounds=2 repetitions=3 toolRuns=5 presets=400 cpus="" jobs=3 callgrind=1
parts=benchmarks,tool,instructions
positional=()
while [ $# -gt 0 ]; do
    case $1 in
        --dir) work=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --repetitions) repetitions=$2; shift 2 ;;
        --tool-runs) toolRuns=$2; shift 2 ;;
        --presets) presets=$2; shift 2 ;;
        --cpus) cpus=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --no-callgrind) callgrind=0; shift ;;
        --parts) parts=$2; shift 2 ;;
        -h|--help) usage ;;
        -*) echo "unknown option $1" >&2; usage ;;
        *) positional+=("$1"); shift ;;
    esac
done
[ ${#positional[@]} -ge 1 ] && [ ${#positional[@]} -le 2 ] || usage
declare -A revision=([before]=$(git -C "$root" rev-parse --verify "${positional[0]}^{commit}")
                     [after]=$(git -C "$root" rev-parse --verify "${positional[1]:-HEAD}^{commit}"))
sides=(before after)
command -v valgrind >/dev/null || callgrind=0
wants() { [[ ",$parts," == *",$1,"* ]]; }

keepWork=1
if [ -z "$work" ]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/kavra-compare.XXXXXX")
    keepWork=0
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
results=$work/results
mkdir -p "$results"

# The worktrees leave the repository's list at the end, whatever happens; builds stay with
# --dir so that a rerun only rebuilds what ccache does not already hold.
cleanup() {
    for side in "${sides[@]}"; do
        git -C "$root" worktree remove --force "$work/$side/src" 2>/dev/null || true
    done
    git -C "$root" worktree prune
    if [ "$keepWork" = 0 ]; then
        find "$work" -mindepth 1 -maxdepth 1 ! -name results -exec rm -rf {} +
        echo "results kept in $results"
    fi
}
trap cleanup EXIT

pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

# ---- Build ----------------------------------------------------------------------------------

# Both sides sit at the same depth under one base folder, so ccache sees the same relative paths
# and compiles a file that the change left alone only once.
export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR=$work CCACHE_NOHASHDIR=true

# What each side runs; the benchmark targets' names changed over time, so each role lists
# every spelling it has had, newest first.
roles=(engine voice index refresh tool)
declare -A spellings=(
    [engine]="quor_engine_benchmark quor_engine_bench"
    [voice]="quor_voice_benchmark quor_voice_bench"
    [index]="quor_library_benchmark quor_library_benchmarks"
    [refresh]="quor_import_refresh_benchmark"
    [tool]="quor-refresh"
)
declare -A program # "<side> <role>" -> executable

checkout() {
    local side=$1 src=$work/$1/src
    if [ -d "$src" ]; then
        git -C "$src" checkout --quiet --detach "${revision[$side]}"
    else
        git -C "$root" worktree add --quiet --detach "$src" "${revision[$side]}"
    fi
}

targetFor() {
    local build=$1 role=$2 name
    for name in ${spellings[$role]}; do
        if ninja -C "$build" -t targets all | grep -q "^$name: phony"; then
            echo "$name"
            return
        fi
    done
    echo "no target for $role in $build (tried: ${spellings[$role]})" >&2
    return 1
}

buildSide() {
    local side=$1 build=$work/$1/build targets=() role
    checkout "$side"
    echo "== building $side (${revision[$side]:0:9}) in $build"
    cmake -S "$work/$side/src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DKAVRA_BUILD_TESTS=ON -DKAVRA_BUILD_BENCHMARKS=ON >"$results/$side-configure.log"
    declare -A chosen
    for role in "${roles[@]}"; do
        chosen[$role]=$(targetFor "$build" "$role")
        targets+=("${chosen[$role]}")
    done
    cmake --build "$build" -j "$jobs" --target "${targets[@]}" >"$results/$side-build.log" ||
        { tail -n 40 "$results/$side-build.log" >&2; return 1; }
    for role in "${roles[@]}"; do
        program["$side $role"]=$(find "$build" -type f -name "${chosen[$role]}" -perm -u+x | head -n 1)
    done
}

# ---- Content for quor-refresh ---------------------------------------------------------------

# A fixed set of NKS presets (same seed, same bytes every time): banks of 50 presets over 40
# plug-ins, each with a 7,000-byte plug-in state and one page of eight controls, laid out
# where the tool looks for them in a home folder.
makeContent() {
    local home=$work/content/home-$presets
    [ -d "$home" ] && return
    rm -rf "$home.partial"
    mkdir -p "$home.partial"
    python3 - "$home.partial" "$presets" <<'PY'
import os, random, struct, sys, uuid

home, count = sys.argv[1], int(sys.argv[2])

def pack(value):
    if isinstance(value, bool):
        return b"\xc3" if value else b"\xc2"
    if isinstance(value, int):
        if 0 <= value <= 0x7F:
            return bytes([value])
        for limit, tag, form in ((0xFF, 0xCC, ">B"), (0xFFFF, 0xCD, ">H"), (0xFFFFFFFF, 0xCE, ">I")):
            if 0 < value <= limit:
                return bytes([tag]) + struct.pack(form, value)
        return b"\xd3" + struct.pack(">q", value)
    if isinstance(value, str):
        data = value.encode()
        if len(data) <= 31:
            return bytes([0xA0 | len(data)]) + data
        return (b"\xd9" + struct.pack(">B", len(data)) if len(data) <= 0xFF
                else b"\xda" + struct.pack(">H", len(data))) + data
    if isinstance(value, list):
        assert len(value) <= 15
        return bytes([0x90 | len(value)]) + b"".join(pack(v) for v in value)
    assert len(value) <= 15
    return bytes([0x80 | len(value)]) + b"".join(pack(k) + pack(v) for k, v in sorted(value.items()))

def chunk(name, payload):
    data = struct.pack("<I", 1) + payload
    return name + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")

random.seed(42)
controls = [("Cutoff", "Filter"), ("Resonance", "Filter"), ("Attack", "Envelope"), ("Decay", "Envelope"),
            ("Sustain", "Envelope"), ("Release", "Envelope"), ("Drive", "Amp"), ("Volume", "Amp")]
for i in range(count):
    plugin = i % 40
    nisi = {"author": "Bench", "bankchain": ["Synth %d" % plugin, "Factory", ""],
            "comment": "Generated preset %d" % i, "deviceType": "INST", "modes": ["Analog"],
            "name": "Preset %d" % i, "types": [["Pad", "Warm"], ["Synth"]],
            "uuid": str(uuid.UUID(int=random.getrandbits(128), version=4)), "vendor": "Bench Audio"}
    nica = {"ni8": [[{"autoname": False, "id": n, "name": name, "section": section, "vflag": False}
                     for n, (name, section) in enumerate(controls)]]}
    plid = {"VST3.uid": [0x12345678, 0x0ABCDEF0, 0x11111111, plugin + 1],
            "pluginName": "Synth %d" % plugin, "pluginVendor": "Bench Audio"}
    state = bytes(random.getrandbits(8) for _ in range(7000))
    body = b"NIKS" + chunk(b"NISI", pack(nisi)) + chunk(b"NICA", pack(nica)) + \
        chunk(b"PLID", pack(plid)) + chunk(b"PCHK", state)
    folder = os.path.join(home, "Documents", "Native Instruments", "Bench", "Bank %d" % (i // 50))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Preset %d.nksf" % i), "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
    mv "$home.partial" "$home"
}

# ---- Runs -----------------------------------------------------------------------------------

# before after, after before, ...: load that rises or falls steadily over the whole run then
# falls on both sides alike instead of always favouring the side that runs second.
order() {
    if [ $(($1 % 2)) = 1 ]; then echo before after; else echo after before; fi
}

runBenchmarks() {
    local side=$1 round=$2 role
    for role in engine voice index refresh; do
        echo "   $role"
        "${pin[@]}" "${program["$side $role"]}" --benchmark_repetitions="$repetitions" \
            --benchmark_display_aggregates_only=true \
            --benchmark_out="$results/$side-$round-$role.json" --benchmark_out_format=json \
            >>"$results/$side-benchmarks.log" 2>&1
    done
}

# One run into an empty library and one over the library it made, each in a fresh copy of the
# content home (hard links: the tool only reads the NKS files) so that no run finds what an
# earlier one left there. The sides take turns run by run, since one run is short enough for a
# burst of load to fall on a single side. Milliseconds, one "<side> <round> <kind> <ms>" line
# per run.
timeTool() {
    local round=$1 run side
    for run in $(seq 1 "$toolRuns"); do
        for side in $(order "$run"); do
            timeToolOnce "$side" "$round"
        done
    done
}

timeToolOnce() {
    local side=$1 round=$2 home=$work/content/run-$1 kind start status
    rm -rf "$home"
    cp -al "$work/content/home-$presets" "$home"
    for kind in first second; do
        start=$EPOCHREALTIME
        status=0
        HOME=$home "${pin[@]}" "${program["$side tool"]}" "$home/Library" \
            >"$results/$side-tool.out" 2>>"$results/$side-tool.err" || status=$?
        [ "$status" = 0 ] || { echo "quor-refresh ($side) exited with $status" >&2; return 1; }
        echo "$side $round $kind $(echo "($EPOCHREALTIME - $start) * 1000" | bc)" \
            >>"$results/tool-times.txt"
    done
    rm -rf "$home"
}

# Whole-program instruction counts of the engine's replayed benchmark without voices: the same
# thirty replays of the same song each time, so the count moves only with the code. (The
# voiced replays and the voices' own take minutes each under callgrind.)
countInstructions() {
    local side=$1 engine=${program["$1 engine"]} name out
    for name in $("$engine" --benchmark_list_tests=true \
        --benchmark_filter='^engineBlockReplayed/512/[01]/0/'); do
        out=$results/$side-callgrind-${name//\//_}.out
        valgrind --tool=callgrind --callgrind-out-file="$out" "$engine" \
            --benchmark_filter="^$name\$" >/dev/null 2>&1
        echo "$side $name $(sed -n 's/^\(totals\|summary\): *//p' "$out" | awk '{print $1; exit}')" \
            >>"$results/instructions.txt"
    done
}

# ---- Table ----------------------------------------------------------------------------------

printTable() {
    python3 - "$results" "${revision[before]}" "${revision[after]}" <<'PY'
import collections, glob, json, os, re, statistics, sys

results, before, after = sys.argv[1:4]
# name -> side -> one (real, cpu) median per round; cpu is None where only the wall clock is known
figures = collections.defaultdict(lambda: collections.defaultdict(list))
units = {}

def shortName(name):
    return re.sub(r"/(min_time:[0-9.]+|iterations:[0-9]+|real_time|process_time)", "", name)

for path in sorted(glob.glob(os.path.join(results, "*-*-*.json"))):
    side = os.path.basename(path).split("-")[0]
    repetitions = collections.defaultdict(list)
    for entry in json.load(open(path))["benchmarks"]:
        if entry.get("run_type") == "iteration":
            name = shortName(entry["run_name"])
            repetitions[name].append((entry["real_time"], entry["cpu_time"]))
            units[name] = entry["time_unit"]
    for name, values in repetitions.items():
        figures[name][side].append((statistics.median(v[0] for v in values),
                                    statistics.median(v[1] for v in values)))

times = os.path.join(results, "tool-times.txt")
if os.path.exists(times):
    runs = collections.defaultdict(list)
    for line in open(times):
        side, round_, kind, ms = line.split()
        runs[("quor-refresh, %s run" % kind, side, round_)].append(float(ms))
    for (name, side, _), values in sorted(runs.items()):
        figures[name][side].append((statistics.median(values), None))
        units[name] = "ms"

def spread(values):
    return 100.0 * (max(values) - min(values)) / statistics.median(values) if len(values) > 1 else 0.0

def cpuRatio(b, a):
    if any(v[1] is None for v in b + a):
        return "-"
    return "%.3f" % (statistics.median(v[1] for v in a) / statistics.median(v[1] for v in b))

print("before %s, after %s. Each figure: the median over the rounds of each round's median wall"
      " time;\nratio = after / before; spread = (largest - smallest) / median of one side's"
      " rounds." % (before[:9], after[:9]))
header = "%-36s %4s %11s %11s %7s %9s %9s %9s" % ("benchmark", "unit", "before", "after", "ratio",
                                                 "cpu ratio", "spread B", "spread A")
print(header)
print("-" * len(header))
spreads = []
for name in figures:
    b, a = figures[name].get("before", []), figures[name].get("after", [])
    if not b or not a:
        print("%-36s only on one side" % name)
        continue
    mb, ma = statistics.median(v[0] for v in b), statistics.median(v[0] for v in a)
    sb, sa = spread([v[0] for v in b]), spread([v[0] for v in a])
    spreads += [sb, sa]
    print("%-36s %4s %11.4g %11.4g %7.3f %9s %8.1f%% %8.1f%%" % (name, units[name], mb, ma, ma / mb,
                                                              cpuRatio(b, a), sb, sa))
if spreads:
    print("spread of one side over its rounds: median %.1f%%, largest %.1f%%"
          % (statistics.median(spreads), max(spreads)))

counts = os.path.join(results, "instructions.txt")
if os.path.exists(counts):
    ir = collections.defaultdict(dict)
    for line in open(counts):
        side, name, value = line.split()
        ir[name][side] = int(value)
    print()
    print("%-36s %16s %16s %8s" % ("instructions (callgrind, whole run)", "before", "after", "ratio"))
    for name, sides in ir.items():
        if "before" in sides and "after" in sides:
            print("%-36s %16d %16d %8.5f" % (shortName(name), sides["before"], sides["after"],
                                              sides["after"] / sides["before"]))
PY
}

# ---- Main -----------------------------------------------------------------------------------

for side in "${sides[@]}"; do
    buildSide "$side"
done
makeContent
wants benchmarks && rm -f "$results"/*-*-*.json
wants tool && rm -f "$results/tool-times.txt"
for round in $(seq 1 "$rounds"); do
    for side in $(order "$round"); do
        if wants benchmarks; then
            echo "== round $round, $side"
            runBenchmarks "$side" "$round"
        fi
    done
    if wants tool; then
        echo "== round $round, quor-refresh"
        timeTool "$round"
    fi
done
if [ "$callgrind" = 1 ] && wants instructions; then
    rm -f "$results/instructions.txt"
    for side in "${sides[@]}"; do
        echo "== instruction counts, $side"
        countInstructions "$side"
    done
fi
printTable | tee "$results/table.txt"
