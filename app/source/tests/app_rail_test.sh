#!/usr/bin/env bash
# A click on each rail entry of the running Kavra, at its place, shows its page or workspace:
# a selectable entry gets the selection pill, and every page looks different from the one
# before. The bottom entry "Full" goes full screen and back.
source "$(dirname "$0")/app_test_lib.sh"
app_setup "$1" "$2"
app_start
app_wait_window
echo "window shown at ${SECONDS} s"
app_click 600 660 # focus: an empty spot of the page
sleep 0.3

ids=(perform sequence session browse edit set setup)
selectable=(1 1 1 0 0 0 1)
shot="$app_home/shot.png"

# The pill of row i lies left of the icon; the rail's own fill there has red 0x14.
pill_points=()
for j in "${!ids[@]}"; do pill_points+=(12 $((16 + 62 * j + 30))); done

page_changed()
{
    sleep 0.2
    app_shot "$shot"
    page=$(app_signature "$shot" 1022 680 78 0)
    [ "$page" != "$previous" ]
}

previous=""
for i in "${!ids[@]}"; do
    # A loaded machine can take a while to paint the new page, or lose the click.
    act_until "the page to change" app_click 39 $((16 + 62 * i + 30)) -- page_changed ||
        app_fail "${ids[$i]}: the page did not change ($wait_failure)"
    sleep 0.2 # the pills paint with the page; one more frame for both to settle
    app_shot "$shot"
    previous=$page
    reds=($(app_reds_at "$shot" "${pill_points[@]}"))
    for j in "${!ids[@]}"; do
        want=0
        if [ "${selectable[$i]}" = 1 ] && [ "$j" = "$i" ]; then want=1; fi
        # The set panel is an overlay: the pill of the page under it stays.
        if [ "${ids[$i]}" = set ]; then want=0; fi
        have=$((${reds[$j]:-0} > 40))
        [ "$have" = "$want" ] || app_fail "after ${ids[$i]}: pill at ${ids[$j]} is $have, expected $want"
    done
    echo "rail ${ids[$i]}: shown at ${SECONDS} s"
done

screen=$(xdotool getdisplaygeometry | tr ' ' 'x')
act_until "the window to be $screen" app_click 39 $((680 - 74 - 62 * 2 + 30)) -- \
    app_has_size "$screen" ||
    app_fail "Full: size $(app_size), expected $screen ($wait_failure)"
act_until "the window to be 1100x680" app_click 39 $((${screen#*x} - 74 - 62 * 2 + 30)) -- \
    app_has_size "1100x680" ||
    app_fail "Full again: size $(app_size), expected 1100x680 ($wait_failure)"
echo "rail full: $screen and back at ${SECONDS} s"
app_stop_within 6
