#!/usr/bin/env bash
# Opens the real game's leaderboard from the title against a hostile server on
# loopback, once for each of its answers: garbage, a 64 MiB body, a body dripped
# a byte a second, more rows than asked, 300-byte names, names of invalid
# UTF-8, and scores that are negative, huge or no numbers. Each time the game
# must keep ticking while it waits, end in the table (names and scores inside
# their columns) or the usual "Leaderboard could not be loaded", answer the
# keyboard after, and end within seconds of a window close with status 0, with
# no sanitizer report and its settings and high score intact.
#
# Usage: hostile_test.sh <vantle> <hostile_leaderboard> <e2e_close> <e2e_watch>
# Needs DISPLAY (an X server without a window manager), xdotool and ImageMagick.
# Runs in throwaway per-user directories; E2E_SHOTS=<dir> keeps the screenshots.
set -euo pipefail

game=$1
hostile=$2
close_window=$3
watch=$4
build=$(cd "$(dirname "$game")" && pwd)
source_root=$(cd "$(dirname "$0")/../.." && pwd)
source "$source_root/tests/e2e/e2e_lib.sh"

begin_work hostile xdotool import convert compare
server_pid=""
watch_pid=""
e2e_helpers=(server_pid watch_pid)
[[ -x "$hostile" && -x "$close_window" && -x "$watch" ]] || fail "no hostile_leaderboard, e2e_close or e2e_watch"

# The player's files, seeded under both spellings of the program's directory;
# every run must leave them as they were.
for app in vantle Vantle; do
    mkdir -p "$XDG_CONFIG_HOME/r7-ox/$app" "$XDG_DATA_HOME/r7-ox/$app"
    printf '[Game]\nPlayer Name = hostile tester\n' >"$XDG_CONFIG_HOME/r7-ox/$app/settings.ini"
    printf '\x19\x00\x00\x00' >"$XDG_DATA_HOME/r7-ox/$app/vantle.highscore"
done
cp "$XDG_DATA_HOME/r7-ox/vantle/vantle.highscore" "$work/highscore.before"

# --- The hostile server -------------------------------------------------------------
# It serves until its standard input ends; a pipe the script holds open keeps it up.
start_server() {
    rm -f "$work/hold" "$work/server.url"
    mkfifo "$work/hold"
    "$hostile" "$1" <"$work/hold" >"$work/server.url" 2>"$work/server.log" &
    server_pid=$!
    exec 7>"$work/hold"
    local end=$((SECONDS + 10))
    until [[ -s "$work/server.url" ]]; do
        kill -0 "$server_pid" 2>/dev/null || fail "the hostile server ($1) did not start: $(cat "$work/server.log")"
        (( SECONDS < end )) || fail "the hostile server ($1) printed no address"
        sleep 0.05
    done
}
stop_server() {
    exec 7>&-
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
}

# --- What the leaderboard from the title shows ------------------------------------
# The title's line under its menu: while loading, "Loading the leaderboard" with
# dots padded to a fixed width starts at x 159; the failure line is longer and,
# centred the same way, starts at x 118. It shows for 2.5 seconds only, which
# a busy machine can spend between two screenshots, so a watcher looks for its
# start frame by frame.
failure_box="120 410 30 18"
failure_seen() { [[ -n "$watch_pid" ]] && ! kill -0 "$watch_pid" 2>/dev/null; }
outcome_shown() { leaderboard_shown || failure_seen; }
# The table's rows, 32 pixels apart from y 64, names from x 116 and scores
# right-aligned at x 560: in each row shown, the name stops well before the
# score (a cut name ends in its ellipsis), and nothing reaches past the panel.
# Rows the server did not fill show a centred "..." and no score.
# row_gap <row>: "<last lit column> <widest dark gap between lit columns>" of
# that row, from x 116.
row_gap() {
    convert "$last" -crop "444x24+116+$((64 + 32 * $1))" +repage -alpha off -fuzz 3% \
        -fill black +opaque "rgb(255,255,255)" -fill white -opaque "rgb(255,255,255)" -scale '444x1!' -depth 8 txt:- |
        awk -F'[(,)]' 'NR > 1 { x = $1 + 0; if ($3 + 0 > 0) { if (lit && x - last - 1 > gap) gap = x - last - 1; lit++; last = x } }
            END { print (lit ? last : -1), gap + 0 }'
}
check_rows() {
    local row right gap shown=0
    for row in 0 1 2 3 4 5 6 7 8 9; do
        read -r right gap < <(row_gap $row)
        # A score ends within a few pixels of x 560.
        (( right >= 560 - 116 - 8 )) || continue
        shown=$((shown + 1))
        (( gap >= 12 )) || fail "$1: row $((row + 1)): the name runs into the score (widest gap $gap px)"
    done
    (( shown > 0 )) || fail "$1: the table shows no rows"
    ! has_color 562 62 78 320 $white || fail "$1: something reaches past the table's right edge"
    rows_shown=$shown
}

# --- Each hostile answer ---------------------------------------------------------------
# run_mode <mode> <what it must end in: table or failure; waiting: it never ends>
run_mode() {
    local mode=$1 expected=$2
    start_server "$mode"
    start_game "$(cat "$work/server.url")"
    wait_for "the title ($mode)" 60 main_menu_shown
    "$watch" 60 "$win_x" "$win_y" 0 0 $failure_box $white >/dev/null &
    watch_pid=$!
    press_key Down Down Down Return
    if [[ $expected == waiting ]]; then
        wait_for "\"Loading the leaderboard\" ($mode)" 10 loading_shown
        failure_seen && fail "$mode: the failure line was shown while the answer was still coming"
        keeps_moving "the loading line ($mode)" 340x22+150+408
        shot "$mode"
        note "$mode: the game ticks on while the answer drips in"
    else
        wait_for "the table or the failure line ($mode)" 40 outcome_shown
        shot "$mode"
        local watched=0
        if failure_seen; then
            wait "$watch_pid" || watched=$?
            (( watched == 0 )) || fail "$mode: the failure line watcher stopped with status $watched"
        fi
        if leaderboard_shown; then
            [[ $expected != failure ]] || fail "$mode: a table was shown for an unusable answer"
            check_rows "$mode"
            [[ $mode != many_rows ]] || (( rows_shown == 10 )) || fail "$mode: $rows_shown rows shown of a thousand sent"
            press_key Escape
            wait_for "the title after Escape on the leaderboard ($mode)" 10 main_menu_shown
            note "$mode: a table of $rows_shown rows inside its columns; Escape came back"
        else
            [[ $expected != table ]] || fail "$mode: the failure line was shown for a usable answer"
            # The keyboard still works under the failure line.
            press_key Down Down Return
            wait_for "the options after the failure ($mode)" 10 has_color 220 228 200 26 $green
            press_key Escape
            wait_for "the title after the options ($mode)" 10 main_menu_shown
            note "$mode: \"Leaderboard could not be loaded\"; the menu still answers"
        fi
    fi
    kill "$watch_pid" 2>/dev/null || true
    wait "$watch_pid" 2>/dev/null || true
    watch_pid=""
    "$close_window" "$wid" || fail "could not ask the window to close ($mode)"
    local closed_at=$SECONDS
    game_ends "a window close ($mode)" 5
    note "$mode: a window close ended the game in $((SECONDS - closed_at)) s"
    stop_server
    ! grep -Eq 'Sanitizer|runtime error' "$work/game.log" || fail "$mode: a sanitizer report: $(grep -E -m 3 'Sanitizer|runtime error' "$work/game.log")"
    local app
    for app in vantle Vantle; do
        cmp -s "$XDG_DATA_HOME/r7-ox/$app/vantle.highscore" "$work/highscore.before" ||
            fail "$mode: the high score file changed in r7-ox/$app"
        grep -Eq '^Player Name ?= ?hostile tester$' "$XDG_CONFIG_HOME/r7-ox/$app/settings.ini" ||
            fail "$mode: settings.ini lost the player's name in r7-ox/$app: $(cat "$XDG_CONFIG_HOME/r7-ox/$app/settings.ini")"
    done
}

run_mode drip waiting
run_mode garbage failure
run_mode huge_body failure
run_mode many_rows table
run_mode long_names table
run_mode invalid_utf8 table
run_mode odd_scores table
note "all checks passed"
