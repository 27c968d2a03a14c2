#!/usr/bin/env bash
# A FIFO, a device node, a link to either, a folder, or a link to a regular file kept elsewhere,
# at each file Kavra or its refresh reads from the library and the configuration folder: Kavra
# starts (its window maps), SIGINT ends it, and a link to a regular file is still there,
# unchanged, when it quits. A read that waited on a FIFO would keep the window from appearing.
source "$(dirname "$0")/app_test_lib.sh"
app_setup "$1" "$2"
support="$app_home/.config/Kavra"
files="Library/index/browser-index.json Library/index/plugin-index.json
       Library/registry/plugins.json Library/registry/.scan-pedal Library/registry/.scan-blacklist
       Library/presets/odd.json Library/templates/odd.json Library/assets/manifest.json
       plugin-paths.json midi-routing.json"
kinds="fifo link-to-fifo device link-to-device folder link-to-file"

# Puts the kind at the path; returns 2 when the system refuses a device node.
place()
{
    local kind=$1 at=$2
    mkdir -p "$(dirname "$at")"
    case $kind in
        fifo) mkfifo "$at" ;;
        link-to-fifo) mkfifo "$app_home/elsewhere.fifo" && ln -s "$app_home/elsewhere.fifo" "$at" ;;
        device) mknod "$at" c 1 3 2>/dev/null || return 2 ;;
        link-to-device) ln -s /dev/zero "$at" ;;
        folder) mkdir "$at" ;;
        link-to-file)
            printf '{}\n' >"$app_home/elsewhere.json"
            ln -s "$app_home/elsewhere.json" "$at"
            ;;
    esac
}

cases=0
skipped=0
for file in $files; do
    for kind in $kinds; do
        rm -rf "$support" "$app_home"/elsewhere.*
        place "$kind" "$support/$file"
        case $? in
            0) ;;
            2) skipped=$((skipped + 1)); continue ;;
            *) app_fail "could not put a $kind at $file" ;;
        esac
        echo "--- $kind at $file" >>"$app_home/log"
        start=$(date +%s%N)
        app_start
        app_wait_window
        app_stop_within 10
        [ "$app_status" -eq 0 ] || app_fail "$kind at $file: Kavra exited with $app_status"
        if [ "$kind" = link-to-file ]; then
            [ -L "$support/$file" ] || app_fail "$kind at $file: the link was replaced"
            [ "$(cat "$app_home/elsewhere.json")" = "{}" ] ||
                app_fail "$kind at $file: the linked file was changed"
        fi
        echo "$kind at $file: started and stopped in $(( ($(date +%s%N) - start) / 1000000 )) ms"
        cases=$((cases + 1))
    done
done
echo "Kavra started and stopped in $cases cases ($skipped device cases refused by the system)"
