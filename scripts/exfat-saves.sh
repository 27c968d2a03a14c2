#!/usr/bin/env bash
# exfat-saves.sh <build-dir> [kills]: the set saves on a real exFAT file system, by hand.
#
# exFAT (USB sticks) refuses the one-step folder exchange that re-saves use elsewhere. This
# makes a 256 MB exFAT image, mounts it through exfat-fuse on a loop device (needs root and the
# Debian packages exfat-fuse and exfatprogs, which CI does not install), and runs the set action
# tests and the kill test with their temporary folders (TMPDIR) on it. CI covers the same road
# with a preloaded refusal (kavra_set_*_without_exchange).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: exfat-saves.sh <build-dir> [kills]}" && pwd)
kills=${2:-100}
for tool in mkfs.exfat mount.exfat-fuse losetup; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (exfat-fuse, exfatprogs)"; exit 1; }
done

work=$(mktemp -d)
device=""
cleanup()
{
    mountpoint -q "$work/mnt" && umount "$work/mnt"
    [ -n "$device" ] && losetup -d "$device"
    rm -rf "$work"
    stop_test_services
}
source "$root/scripts/test-services.sh"
trap cleanup EXIT
truncate -s 256M "$work/exfat.img"
mkfs.exfat "$work/exfat.img" >/dev/null
device=$(losetup -f --show "$work/exfat.img")
mkdir "$work/mnt"
mount.exfat-fuse "$device" "$work/mnt" >/dev/null

start_test_services
export TMPDIR="$work/mnt"
"$build/app/source/kavra_app_action_tests" --gtest_filter='SetActions.*'
"$build/app/source/kavra_set_kill_test" --kills "$kills"
