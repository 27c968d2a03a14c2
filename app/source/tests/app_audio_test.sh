#!/usr/bin/env bash
# The real Kavra's audio engine at start-up. "silent": with no audio device (no JACK server the
# application can reach, no ALSA device) the engine logs that it runs silent and the
# application keeps running. "jack": with the JACK dummy server the application's output ports
# show in jack_lsp.
source "$(dirname "$0")/app_test_lib.sh"
app_setup "$1" "$2"
mode=$3

case "$mode" in
    silent)
        # A server name nobody runs: JUCE's JACK client finds no server.
        export JACK_DEFAULT_SERVER="kavra-no-server-$$"
        app_start
        app_wait_window
        wait_for "the log line about the audio device" \
            grep -q "Quor Rack: audio device init failed" "$app_home/log" ||
            app_fail "no log line about the audio device ($wait_failure)"
        sleep 1
        kill -0 "$app_pid" 2>/dev/null || app_fail "Kavra ended without an audio device"
        echo "$(grep "Quor Rack: audio device" "$app_home/log")"
        ;;
    jack)
        if ! app_jack_answers; then
            [ -n "${KAVRA_EXPECT_JACK:-}" ] && app_fail "the JACK server the tests started is gone"
            echo "no JACK server: skipped"
            exit 77
        fi
        # JUCE names its JACK client "JUCEJack": the application's ports are the output ports
        # that come with it and go with it (other JUCE clients may come and go meanwhile).
        juce_outputs()
        {
            jack_lsp -p 2>/dev/null | grep -A1 '^JUCEJack[^:]*:' | grep -B1 'output' |
                grep '^JUCEJack[^:]*:' | sort || true
        }
        before=$(juce_outputs)
        app_start_on_jack
        ports=""
        new_outputs()
        {
            ports=$(comm -13 <(echo "$before") <(juce_outputs) | grep . || true)
            [ "$(echo "$ports" | grep -c .)" -ge 2 ]
        }
        wait_for "Kavra's output ports to show in jack_lsp" new_outputs ||
            app_fail "jack_lsp lists no new output ports ($wait_failure): $(jack_lsp -p 2>&1)"
        app_stop_within 6
        left=$(comm -12 <(echo "$ports") <(juce_outputs) | grep . || true)
        [ -z "$left" ] || app_fail "output ports left after Kavra ended: $left"
        ports=$(echo $ports)
        echo "JACK output ports of Kavra: $ports"
        exit 0
        ;;
    *)
        app_fail "unknown mode $mode"
        ;;
esac
app_stop_within 6
