#!/usr/bin/env bash
# check-release-layout.sh [scratch-dir]: configures (never builds) a Release tree the way
# scripts/run-kavra.sh does and reads from CMake's file API where its executables would land.
# The application looks for quor-refresh beside its own executable, in every configuration: this
# shows that a Release build puts the tool there, with curated-art copied beside it. A few
# seconds; CI runs it through ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=${1:-}
if [ -z "$scratch" ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
fi
mkdir -p "$scratch/.cmake/api/v1/query"
touch "$scratch/.cmake/api/v1/query/codemodel-v2"
cmake -S "$root" -B "$scratch" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKAVRA_BUILD_TESTS=OFF -DKAVRA_BUILD_BENCHMARKS=OFF >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log"; exit 1; }

artefact()
{
    python3 - "$scratch" "$1" <<'EOF'
import glob, json, os, sys
build, name = sys.argv[1], sys.argv[2]
reply = os.path.join(build, ".cmake/api/v1/reply")
index = json.load(open(sorted(glob.glob(os.path.join(reply, "index-*.json")))[-1]))
model = json.load(open(os.path.join(reply, index["reply"]["codemodel-v2"]["jsonFile"])))
for target in model["configurations"][0]["targets"]:
    if target["name"] == name:
        detail = json.load(open(os.path.join(reply, target["jsonFile"])))
        print(os.path.normpath(os.path.join(build, detail["artifacts"][0]["path"])))
        sys.exit(0)
sys.exit("no target " + name)
EOF
}

app=$(artefact Kavra)
tool=$(artefact quor-refresh)
echo "Release: Kavra at $app"
echo "Release: quor-refresh at $tool"
[ "$tool" = "$(dirname "$app")/quor-refresh" ] ||
    { echo "FAIL: quor-refresh is not built beside the application"; exit 1; }

# The post-build step that copies curated-art, as Ninja would run it.
art=$(ninja -C "$scratch" -t commands quor-refresh | grep -o 'copy_directory [^&]*curated-art' |
    awk '{ print $NF }' | tr -d '"')
echo "Release: curated-art copied to $art"
[ "$(realpath -m "$art")" = "$(dirname "$app")/curated-art" ] ||
    { echo "FAIL: curated-art is not copied beside the tool"; exit 1; }
echo "release layout: ok"
