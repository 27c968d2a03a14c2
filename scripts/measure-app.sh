#!/usr/bin/env bash
# measure-app.sh [seconds]: builds Kavra in Release and measures, on the test display, the time
# from launch to the main window being mapped and the application's CPU use while it sits idle
# on the perform page (the 15 Hz poll and the other timers running) for the given seconds
# (default 10). Prints both figures; the targets are under 2 s and under 2 % of one core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
bash "$root/scripts/install-deps.sh"
export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKAVRA_BUILD_TESTS=OFF -DKAVRA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-release" --target Kavra
kavra="$root/build-release/app/source/Kavra_artefacts/Release/Kavra"

source "$root/scripts/test-services.sh"
start_test_services
home=$(mktemp -d)
pid=""
cleanup()
{
    if [ -n "$pid" ]; then
        kill -INT "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    rm -rf "$home"
    stop_test_services
}
trap cleanup EXIT

# The window-manager atoms a bare X server lacks (see tests/support/quor/testing/JuceTestRun.h).
python3 - <<'PY' 2>/dev/null || true
import ctypes, ctypes.util
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
d = x.XOpenDisplay(None)
for n in [b"WM_PROTOCOLS", b"WM_DELETE_WINDOW", b"WM_TAKE_FOCUS", b"_NET_WM_PING", b"WM_STATE",
          b"WM_CHANGE_STATE", b"_NET_WM_STATE", b"_NET_WM_NAME", b"UTF8_STRING"]:
    x.XInternAtom(ctypes.c_void_p(d), n, 0)
x.XCloseDisplay(ctypes.c_void_p(d))
PY

# A built library, so the application opens on the perform page as a musician's would.
mkdir -p "$home/.config/Kavra/Library/index"
echo '{"schema_version": 1, "cards": []}' >"$home/.config/Kavra/Library/index/browser-index.json"

start=$(date +%s%N)
HOME=$home "$kavra" >"$home/log" 2>&1 &
pid=$!
until xdotool search --onlyvisible --name '^Kavra$' >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { echo "Kavra ended"; cat "$home/log"; exit 1; }
    sleep 0.01
done
mapped_ms=$(( ($(date +%s%N) - start) / 1000000 ))

sleep 2 # let start-up work settle
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# Per thread: id, name, ticks and context switches (each a wake-up; on a virtual machine the
# wake-ups, not the work between them, are most of an idle program's CPU time).
thread_ticks()
{
    for task in /proc/"$pid"/task/*; do
        switches=$(awk '/ctxt_switches/ { n += $2 } END { print n }' "$task/status")
        sed 's/^\([0-9]*\) (\(.*\)) [A-Z] \(.*\)/\1|\2|\3/' "$task/stat" |
            awk -F'|' -v w="$switches" '{ split($3, f, " "); print $1 "|" $2 "|" f[11] + f[12] "|" w }'
    done 2>/dev/null | sort
}
hz=$(getconf CLK_TCK)
before=$(thread_ticks)
t0=$(ticks)
sleep "$seconds"
t1=$(ticks)
after=$(thread_ticks)
cpu=$(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }')
echo "per thread (% of one core, wake-ups a second):"
join -t'|' <(echo "$before") <(echo "$after") |
    awk -F'|' -v hz="$hz" -v s="$seconds" -v main="$pid" \
        '{ d = 100 * ($6 - $3) / hz / s; w = ($7 - $4) / s; total += w;
           name = ($1 == main) ? "message thread" : $2 " " $1;
           if (d > 0 || w > 0) printf "  %-24s %5.2f  %6.1f\n", name, d, w }
         END { printf "  %-24s        %6.1f\n", "all threads", total }'

echo "start to window mapped: ${mapped_ms} ms (target under 2000 ms)"
echo "idle CPU over ${seconds} s: ${cpu} % of one core (target under 2 %)"
