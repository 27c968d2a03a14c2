#!/usr/bin/env bash
# Saves killed last time left copies in the sets folder, one of them an old set moved aside
# whose place is empty: Kavra's start puts that set back whole and removes the copies of its own
# naming, and nothing else.
source "$(dirname "$0")/app_test_lib.sh"
app_setup "$1" "$2"
sets="$app_home/Music/Kavra Rack/Sets"
for folder in Gig.quorrack.replaced-0123456789ab Gig.quorrack.saving-0123456789ac \
              Other.quorrack Other.quorrack.saving-abcdef012345 Notes.quorrack.saving-draft; do
    mkdir -p "$sets/$folder"
    echo "$folder" >"$sets/$folder/project.json"
done

app_start
app_wait_window
listing=$(ls "$sets" | sort | tr '\n' ' ')
expected="Gig.quorrack Notes.quorrack.saving-draft Other.quorrack "
[ "$listing" = "$expected" ] || app_fail "sets folder after the start: $listing(expected $expected)"
grep -qx "Gig.quorrack.replaced-0123456789ab" "$sets/Gig.quorrack/project.json" ||
    app_fail "the set moved aside did not come back whole"
app_stop_within 10
echo "the start recovered the sets folder: $listing"
