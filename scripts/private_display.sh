# Sourced by scripts that need an X display of their own (the tests, the
# benchmark): start_private_display <lowest number> <spread> <log file> starts
# Xvfb on a free display number picked at random from that range upwards,
# exports DISPLAY, sets private_display_pid and waits until the server answers.
# The server resets whenever its last client leaves (no -noreset): one that
# keeps its state makes every later GL client leak a little, which the leak
# checker reports.
start_private_display() {
    local display_number=$(($1 + RANDOM % $2))
    while [[ -e /tmp/.X11-unix/X$display_number || -e /tmp/.X$display_number-lock ]]; do
        display_number=$((display_number + 1))
    done
    Xvfb ":$display_number" -screen 0 1280x720x24 -nolisten tcp >"$3" 2>&1 &
    private_display_pid=$!
    export DISPLAY=":$display_number"
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
}
