#!/usr/bin/env bash
# Both configuration files nested 200,000 levels deep after a single-quoted string (which
# JUCE's parser reads as a string): Kavra starts, reads each as empty and says so in its log,
# and quits cleanly. Nesting that deep would overflow the parser's stack at every start.
source "$(dirname "$0")/app_test_lib.sh"
app_setup "$1" "$2"
support="$app_home/.config/Kavra"
mkdir -p "$support"
python3 - "$support" <<'PY'
import sys
deep = "[" * 200000 + "]" * 200000
folder = sys.argv[1]
with open(folder + "/plugin-paths.json", "w") as f:
    f.write('{ "entries": [ { "slug": \'a"b\', "path": ' + deep + ' } ] }')
with open(folder + "/midi-routing.json", "w") as f:
    f.write('{ "deviceRoles": [ \'"\', ' + deep + ' ] }')
PY

app_start
app_wait_window
app_stop_within 10
[ "$app_status" -eq 0 ] || app_fail "Kavra exited with $app_status"
for name in plugin-paths.json midi-routing.json; do
    grep -qF "$support/$name nests deeper than 512 levels; read as empty" "$app_home/log" ||
        app_fail "no log line for $name"
done
echo "Kavra started with both deep configuration files and read them as empty"
