#!/usr/bin/env bash
# measure-set-memory.sh [revision...]: the peak resident memory and the time of loading a 10 MB
# and a 100 MB project.json (an unknown key holding a long array of small objects, the shape
# that costs the JSON library the most per byte), once for each revision given (default: the
# working tree). The set format and its reader are compiled straight from each revision's
# sources with the probe in libs/quor-project/benchmarks, optimised, so nothing else is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_set()
{
    local folder=$1 megabytes=$2
    mkdir -p "$folder"
    python3 - "$folder/project.json" "$megabytes" <<'PY'
import sys
path, megabytes = sys.argv[1], int(sys.argv[2])
element = '{"id": "p%d", "value": 0.5, "name": "parameter"}'
with open(path, "w") as out:
    out.write('{"schema_version": 1, "name": "Big", "kept": [')
    size, i = 0, 0
    while size < megabytes * 1000 * 1000:
        text = (", " if i else "") + element % i
        out.write(text)
        size += len(text)
        i += 1
    out.write("]}\n")
PY
}

make_set "$work/10.quorrack" 10
make_set "$work/100.quorrack" 100

probe_for()
{
    local revision=$1 tree="$work/tree-$1"
    mkdir -p "$tree"
    if [ "$revision" = "working" ]; then
        cp -r "$root/libs" "$tree/"
    else
        git -C "$root" archive "$revision" libs/quor-core libs/quor-project | tar -x -C "$tree"
    fi
    cp "$root/libs/quor-project/benchmarks/SetLoadMemory.cpp" "$tree/probe.cpp"
    g++ -std=c++20 -O2 -DNDEBUG -I"$tree/libs/quor-core/src" -I"$tree/libs/quor-project/src" \
        "$tree/probe.cpp" "$tree"/libs/quor-core/src/quor/core/*.cpp \
        "$tree"/libs/quor-project/src/quor/project/*.cpp -o "$tree/probe"
    echo "$tree/probe"
}

for revision in "${@:-working}"; do
    probe=$(probe_for "$revision")
    for size in 10 100; do
        printf '%s, %s MB project.json: ' "$revision" "$size"
        "$probe" "$work/$size.quorrack"
    done
done
