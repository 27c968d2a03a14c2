#!/usr/bin/env bash
# zenity-choosers.sh <build-dir>: runs the chooser tests through zenity's dialog, by hand.
#
# zenity is not among the packages install-deps.sh installs: JUCE uses it whenever it is on the
# PATH, and then its own dialog (what a machine without zenity shows) would go untested. So this
# fetches Debian's zenity and the libraries this machine lacks for it into a temporary folder
# (apt-get download, no root, nothing installed) and puts it first on the PATH for one run of
# kavra_chooser_tests. The cases a file-only dialog cannot answer (a folder) are skipped there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: zenity-choosers.sh <build-dir>}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

packages=$(apt-get install --simulate --no-install-recommends zenity 2>/dev/null |
           awk '/^Inst /{print $2}')
if [ -n "$packages" ]; then
    (cd "$work" && apt-get download $packages >/dev/null 2>&1)
    for deb in "$work"/*.deb; do dpkg -x "$deb" "$work/root"; done
    mkdir -p "$work/bin"
    cat >"$work/bin/zenity" <<WRAP
#!/bin/sh
LD_LIBRARY_PATH=$work/root/usr/lib/x86_64-linux-gnu\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH} \
    exec $work/root/usr/bin/zenity "\$@"
WRAP
    chmod +x "$work/bin/zenity"
    export PATH="$work/bin:$PATH"
fi
command -v zenity >/dev/null || { echo "zenity could not be fetched"; exit 1; }

source "$root/scripts/test-services.sh"
start_test_services
trap 'stop_test_services; rm -rf "$work"' EXIT
"$build/app/source/kavra_chooser_tests" --gtest_filter='Choosers/*'
