# Shared by the end-to-end scripts that drive the real game under a test
# display: reading its screen, giving it input, starting it and waiting for it
# to end. Source it after setting:
#   game       the game executable
#   build      the build directory (the game runs there, beside its data)
#   source_root the source tree
# begin_work makes the throwaway directory and sets `work` and `shots`;
# start_game sets game_pid, wid, win_x and win_y, which the rest use.

fail() {
    echo "e2e: FAIL: $*" >&2
    exit 1
}
note() { echo "e2e: [${SECONDS}s] $*"; }

# --- The run's own directories -------------------------------------------------
# Names of the variables holding the process ids of a script's helpers (its
# servers, watchers), ended with the game when the script exits.
e2e_helpers=()

# begin_work <name> <tool...>: checks for the display and the tools, makes the
# throwaway directory with its per-user directories for the game (screenshots
# go to E2E_SHOTS when set, to keep them) and cleans up on exit.
begin_work() {
    local name=$1 tool
    shift
    [[ -n "${DISPLAY:-}" ]] || fail "no DISPLAY"
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing"
    done
    work=$(mktemp -d "${TMPDIR:-/tmp}/vantle-$name.XXXXXX")
    shots=${E2E_SHOTS:-$work/shots}
    mkdir -p "$shots"
    game_pid=""
    trap end_work EXIT
    export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
    # OpenAL's silent device: the game's audio runs with no sound card.
    export ALSOFT_DRIVERS=null
}

end_work() {
    local helper
    [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null || true
    for helper in "${e2e_helpers[@]}"; do
        [[ -n "${!helper}" ]] && kill "${!helper}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    if [[ -s "$work/game.log" ]]; then
        echo "--- game output" >&2
        tail -n 40 "$work/game.log" >&2
    fi
    rm -rf "$work"
}

# --- Screen reading ---------------------------------------------------------
# The game's 640x480 screen fills the 640x480 window, so positions in the game
# are window pixels.
wid=""
win_x=0
win_y=0
last=""

shot() {
    last="$shots/$1.png"
    import -silent -window root -crop "640x480+$win_x+$win_y" +repage "$last"
}

# "r g b" of one pixel of the last screenshot.
pixel() {
    convert "$last" -format "%[fx:int(255*p{$1,$2}.r+0.5)] %[fx:int(255*p{$1,$2}.g+0.5)] %[fx:int(255*p{$1,$2}.b+0.5)]" info:
}

# Number of pixels within a few steps of colour r,g,b in the box x,y,w,h.
count_color() {
    local x=$1 y=$2 w=$3 h=$4 r=$5 g=$6 b=$7
    convert "$last" -crop "${w}x${h}+${x}+${y}" +repage -alpha off -fuzz 3% \
        -fill black +opaque "rgb($r,$g,$b)" -fill white -opaque "rgb($r,$g,$b)" \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

has_color() { (( $(count_color "$@") > 0 )); }

# Pixel of a data image, "r g b".
image_pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# True when colours "r g b" and "r g b" differ by at most $3 in every channel.
close_to() {
    local a=($1) b=($2) tolerance=$3 i
    for i in 0 1 2; do
        (( ${a[i]} - ${b[i]} <= tolerance && ${b[i]} - ${a[i]} <= tolerance )) || return 1
    done
}

# wait_for <what> <seconds> <command...>: screenshots until the command holds.
wait_for() {
    local what=$1 seconds=$2
    shift 2
    local end=$((SECONDS + seconds))
    while :; do
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for $what"
        shot current
        if "$@"; then
            return 0
        fi
        (( SECONDS < end )) || fail "timed out waiting for $what"
        sleep 0.1
    done
}

# --- Input --------------------------------------------------------------------
# A press and a release each last several logic ticks, so the game sees both.
click() {
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
    sleep 0.1
}

# click_until <what> <seconds> <x> <y> <command...>: clicks and waits for the
# command to hold; clicks again when it does not within a few seconds. The game
# polls the button once per tick, and on a loaded machine a press and its
# release can reach it between two ticks, so a click can go unseen.
click_until() {
    local what=$1 seconds=$2 x=$3 y=$4
    shift 4
    local end=$((SECONDS + seconds)) retry
    while :; do
        click "$x" "$y"
        retry=$((SECONDS + 5))
        while (( SECONDS < retry )); do
            kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for $what"
            shot current
            "$@" && return 0
            sleep 0.1
        done
        (( SECONDS < end )) || fail "timed out waiting for $what"
        note "clicking again for $what"
    done
}

# Typed at full speed: the game keeps every key in the order it was typed.
type_text() { xdotool type --delay 0 "$1"; sleep 0.3; }
press_key() { xdotool key --delay 150 "$@"; sleep 0.3; }

# changed_from <image> <geometry>: the last screenshot differs from the image in
# that area by more than a blinking caret or mark would make it.
changed_from() {
    local n
    n=$(compare -fuzz 2% -metric AE -extract "$2" "$1" "$last" null: 2>&1 || true)
    (( ${n%% *} > 150 ))
}

# keeps_moving <what> <geometry>: a waiting line's dots move three times in a
# row, so the logic ticks and the frames go on.
keeps_moving() {
    local step
    cp "$last" "$work/moving.png"
    moved() {
        local n
        n=$(compare -metric AE -extract "$2" "$work/moving.png" "$last" null: 2>&1 || true)
        (( ${n%% *} > 4 ))
    }
    for step in 1 2 3; do
        wait_for "$1 to move ($step)" 10 moved "$1" "$2"
        cp "$last" "$work/moving.png"
    done
}

# --- What the screens show ------------------------------------------------------
pale_yellow="255 244 141"
green="96 255 96"
white="255 255 255"
yellow="255 255 0"
red="255 0 0"

main_menu_shown() { has_color 280 226 80 28 $pale_yellow; }            # "Play"
# The title's line under its menu: "Loading the leaderboard" and its failure.
loading_shown() { has_color 150 408 340 22 $white; }
leaderboard_shown() { has_color 200 6 240 26 $green; }                 # "Global Leaderboard"

# --- Running the game ---------------------------------------------------------
# start_game <leaderboard server base>: runs the game and finds its window.
start_game() {
    # Under the sanitizers the game's exit status also tells whether it leaked.
    cat "$source_root/tests/lsan.supp" "$source_root/tests/e2e/e2e_lsan.supp" >"$work/lsan.supp" 2>/dev/null || true
    launch_game() {
        (cd "$build" && LSAN_OPTIONS="suppressions=$work/lsan.supp:print_suppressions=0" \
            VANTLE_LEADERBOARD_URL="$1" exec "$game") >"$work/game.log" 2>&1 &
        game_pid=$!
    }
    launch_game "$1"
    wid=""
    local end=$((SECONDS + 60)) candidate launches=1
    while [[ -z "$wid" ]]; do
        if ! kill -0 "$game_pid" 2>/dev/null; then
            # The test display resets when its last client leaves (see
            # scripts/private_display.sh), and turns away a window asked for
            # in that moment, as the previous test's program ends: the game
            # is started again, a couple of times at most.
            if grep -q "Failed to create display" "$work/game.log" && (( launches < 3 )); then
                wait "$game_pid" 2>/dev/null || true
                launches=$((launches + 1))
                note "the display turned the game's window away; starting it again"
                sleep 1
                launch_game "$1"
                continue
            fi
            fail "the game did not start"
        fi
        (( SECONDS < end )) || fail "no game window"
        # Allegro also makes a small helper window; the game's carries the title.
        for candidate in $(xdotool search --pid "$game_pid" --name Vantle 2>/dev/null || true); do
            if [[ $(xdotool getwindowname "$candidate" 2>/dev/null) == Vantle ]]; then
                wid=$candidate
            fi
        done
        sleep 0.1
    done
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    win_x=$X
    win_y=$Y
    (( WIDTH == 640 && HEIGHT == 480 )) || fail "window is ${WIDTH}x${HEIGHT}, expected 640x480"
}

# game_ends <what> <seconds>: the game must end within the seconds after what
# was done to it, with status 0 (under the sanitizers that also means no leak).
game_ends() {
    local what=$1 seconds=$2 from=$SECONDS status=0
    while kill -0 "$game_pid" 2>/dev/null; do
        (( SECONDS - from <= seconds )) || fail "the game did not end within $seconds s of $what"
        sleep 0.05
    done
    wait "$game_pid" || status=$?
    game_pid=""
    (( status == 0 )) || fail "the game exited with status $status after $what"
}
