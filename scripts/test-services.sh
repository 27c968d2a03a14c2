# Sourced by the test scripts: a virtual display and a JACK server (dummy backend) for the tests
# that open windows or need a running audio device. Both are stopped by stop_test_services.
# The tests that send real X input start a display of their own (tests/support/on-own-display.sh).

source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/waiting.sh"

kavra_xvfb_pid=""
kavra_jack_pid=""
kavra_jack_log=""

start_test_services()
{
    if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
        # -displayfd picks a free display number and writes it once the server is ready.
        local display_file
        display_file=$(mktemp)
        Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$display_file" \
            >/dev/null 2>&1 &
        kavra_xvfb_pid=$!
        if wait_for --while "$kavra_xvfb_pid" "Xvfb to open the test display" \
            test -s "$display_file"; then
            export DISPLAY=":$(head -n 1 "$display_file")"
        else
            echo "test-services: $wait_failure" >&2
        fi
        rm -f "$display_file"
    fi
    if command -v jackd >/dev/null && ! jack_lsp >/dev/null 2>&1; then
        kavra_jack_log=$(mktemp)
        start_jack_dummy 48000 256 "$kavra_jack_log" || echo "test-services: $wait_failure" >&2
        kavra_jack_pid=$jack_pid
        # The device tests fail instead of skipping when the server they were promised is gone.
        export KAVRA_EXPECT_JACK=1
    fi
}

stop_test_services()
{
    [ -n "$kavra_jack_pid" ] && kill "$kavra_jack_pid" 2>/dev/null || true
    [ -n "$kavra_xvfb_pid" ] && kill "$kavra_xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    [ -n "$kavra_jack_log" ] && rm -f "$kavra_jack_log" || true
}
