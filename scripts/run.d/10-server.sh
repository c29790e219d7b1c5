# Sourced by scripts/run.sh (with VANTLE_BUILD set) before it starts the game:
# makes sure a leaderboard server answers at the game's default address,
# http://127.0.0.1:8787, by starting the built vantle-server in the background
# when none is answering there yet. Its SQLite database and its log live in
# the per-user data directory. The server keeps running after the game ends,
# so the next game finds it; stop it with: pkill -TERM -x vantle-server

vantle_server_address=http://127.0.0.1:8787
vantle_server_data="${XDG_DATA_HOME:-$HOME/.local/share}/r7-ox/Vantle"

vantle_server_answers() {
    curl -fsS --max-time 2 "$vantle_server_address/health" 2>/dev/null | grep -q '^ok vantle-server'
}

if [[ -n "${VANTLE_LEADERBOARD_URL:-}" && "${VANTLE_LEADERBOARD_URL%/}" != "$vantle_server_address" ]]; then
    : # the game is pointed at another server
elif vantle_server_answers; then
    : # already running
elif [[ ! -x "$VANTLE_BUILD/vantle-server" ]]; then
    echo "run.d/10-server: $VANTLE_BUILD/vantle-server is not built; the leaderboard will be unavailable" >&2
else
    mkdir -p "$vantle_server_data"
    # setsid: its own session, so a Ctrl-C meant for the game leaves it alone.
    setsid "$VANTLE_BUILD/vantle-server" --bind 127.0.0.1 --port 8787 \
        --database "$vantle_server_data/leaderboard.sqlite" \
        </dev/null >>"$vantle_server_data/leaderboard.log" 2>&1 &
    for _ in $(seq 50); do
        vantle_server_answers && break
        sleep 0.1
    done
    if ! vantle_server_answers; then
        echo "run.d/10-server: the leaderboard server did not start; see $vantle_server_data/leaderboard.log" >&2
    fi
fi
unset -f vantle_server_answers
