# Sourced by the test scripts: a virtual display and a JACK server (dummy backend) for the tests
# that open windows or need a running audio device. Both are stopped by stop_test_services.

kavra_xvfb_pid=""
kavra_jack_pid=""

start_test_services()
{
    if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
        # -displayfd picks a free display number and writes it once the server is ready.
        local display_file
        display_file=$(mktemp)
        Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$display_file" \
            >/dev/null 2>&1 &
        kavra_xvfb_pid=$!
        for _ in $(seq 1 50); do
            [ -s "$display_file" ] && break
            sleep 0.1
        done
        export DISPLAY=":$(head -n 1 "$display_file")"
        rm -f "$display_file"
    fi
    if command -v jackd >/dev/null && ! jack_lsp >/dev/null 2>&1; then
        export JACK_NO_AUDIO_RESERVATION=1
        jackd --no-realtime -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
        kavra_jack_pid=$!
        # A busy machine can take seconds to start the server and let a client in.
        local waited=0
        until jack_lsp 2>/dev/null | grep -q system:playback_1; do
            if [ $waited -ge 200 ]; then
                echo "test-services: the JACK server did not answer within 20 s" >&2
                break
            fi
            sleep 0.1
            waited=$((waited + 1))
        done
        # The device tests fail instead of skipping when the server they were promised is gone.
        export KAVRA_EXPECT_JACK=1
    fi
}

stop_test_services()
{
    [ -n "$kavra_jack_pid" ] && kill "$kavra_jack_pid" 2>/dev/null || true
    [ -n "$kavra_xvfb_pid" ] && kill "$kavra_xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
