#!/usr/bin/env bash
# screenshots.sh <folder>: renders every page, strip and overlay of the interface into PNG files
# in <folder>, for a person to look at. Builds the test build first (as run-tests.sh does), then
# runs every test whose name contains "Screenshot" with KAVRA_SCREENSHOT_DIR set: those tests
# render real components on fixture data and write one PNG each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: $0 <folder>" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)

bash "$root/scripts/install-deps.sh"
build="$root/build-tests"
bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug

source "$root/scripts/test-services.sh"
start_test_services
trap stop_test_services EXIT

export KAVRA_SCREENSHOT_DIR="$out"
(cd "$build" && ctest --output-on-failure -R Screenshot -j "$(nproc)")

# The running application itself: every page, workspace and overlay of the real window.
bash "$root/app/source/tests/app_screenshots.sh" "$out" "$build"

# Every page showing names as a damaged or hostile file holds them, in one picture.
odd=("$out"/odd-names-{perform,edit,knobs,sequence,session,presets,plugins,set-panel}.png)
if ls "${odd[@]}" >/dev/null 2>&1; then
    montage "${odd[@]}" -tile 2x -geometry '960x600>+6+6' -background '#0e0f12' -depth 8 \
        "$out/escaped-names-pages.png"
fi

echo "screenshots in $out:"
ls "$out"
