#!/usr/bin/env bash
# Plays the built game end to end as a player would: the title's fade-in, a name
# typed and corrected, a game with a right and a present mark, a hint, the clock
# running into red, every chance lost, the leaderboard with the player's row
# blinking, Play Again, Exit, the whole tutorial, the options toggle, the
# leaderboard from the title, and Quit. Then checks what the player relies on:
# the settings, the high score and dictionary state files, and the score stored
# by the leaderboard server.
#
# Usage: e2e_game.sh <vantle> <e2e_words> <e2e_watch> <vantle-server>
# Needs DISPLAY (an X server without a window manager), xdotool and ImageMagick.
# Runs in throwaway per-user directories; E2E_SHOTS=<dir> keeps the screenshots.
set -euo pipefail

game=$1
words=$2
watch=$3
server=$4
build=$(cd "$(dirname "$game")" && pwd)
source_root=$(cd "$(dirname "$0")/.." && pwd)

fail() {
    echo "e2e: FAIL: $*" >&2
    exit 1
}
note() { echo "e2e: [${SECONDS}s] $*"; }

[[ -n "${DISPLAY:-}" ]] || fail "no DISPLAY"
[[ -x "$server" ]] || fail "no leaderboard server executable: '$server'"
for tool in xdotool import convert curl; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vantle-e2e.XXXXXX")
shots=${E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
game_pid=""
server_pid=""
cleanup() {
    [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null || true
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    if [[ -s "$work/game.log" ]]; then
        echo "--- game output" >&2
        tail -n 40 "$work/game.log" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
# The per-user directories are named after the organisation and the program;
# whether the program's part is "vantle" or "Vantle" is the framework's choice,
# so the seed goes into both and the checks follow the one the game used.
app_dirs=(vantle Vantle)
for app in "${app_dirs[@]}"; do
    mkdir -p "$XDG_CONFIG_HOME/r7-ox/$app" "$XDG_DATA_HOME/r7-ox/$app"
done
mkdir -p "$XDG_CACHE_HOME"
export ALSOFT_DRIVERS=null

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

# The game reads one typed character per tick from a last-in first-out buffer,
# so characters are sent well apart.
type_text() { xdotool type --delay 150 "$1"; sleep 0.3; }
press_key() { xdotool key --delay 150 "$@"; sleep 0.3; }

# changed_from <image> <geometry>: the last screenshot differs from the image in
# that area by more than a blinking caret or mark would make it.
changed_from() {
    local n
    n=$(compare -fuzz 2% -metric AE -extract "$2" "$1" "$last" null: 2>&1 || true)
    (( ${n%% *} > 150 ))
}

# --- What the screens show ------------------------------------------------------
pale_yellow="255 244 141"
green="96 255 96"
white="255 255 255"
yellow="255 255 0"
red="255 0 0"

main_menu_shown() { has_color 280 226 80 28 $pale_yellow; }            # "Play"
name_menu_shown() { has_color 230 250 180 26 $green; }                 # "Enter Name"
options_shown() { has_color 220 228 200 26 $green; }                   # "Upload Scores"
leaderboard_shown() { has_color 200 6 240 26 $green; }                 # "Global Leaderboard"
clock_white() { has_color 588 442 52 28 $white && ! has_color 588 442 52 28 $red; }
clock_red() { has_color 590 442 50 28 $red; }
guess_empty() { ! has_color 60 372 200 30 $yellow; }                   # the typed guess under "Guess"
loading_screen() { close_to "$(pixel 2 2)" "64 64 128" 4; }

# --- The leaderboard server ------------------------------------------------------
port=""
for _ in 1 2 3 4 5; do
    candidate=$((20000 + RANDOM % 30000))
    "$server" --port "$candidate" --database "$work/leaderboard.sqlite" --log-level warn \
        2>"$work/server.log" &
    server_pid=$!
    for _ in $(seq 50); do
        if curl -fs "http://127.0.0.1:$candidate/health" >/dev/null 2>&1; then
            port=$candidate
            break
        fi
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    [[ -n "$port" ]] && break
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
done
[[ -n "$port" ]] || fail "the leaderboard server did not start: $(cat "$work/server.log")"
base="http://127.0.0.1:$port"
note "leaderboard server on $base"

# --- A known first word ----------------------------------------------------------
read -r secret guess present_column < <("$words" "$build/data/vantle.dictionary" "$work/state.before") ||
    fail "could not prepare the first word"
for app in "${app_dirs[@]}"; do
    cp "$work/state.before" "$XDG_DATA_HOME/r7-ox/$app/vantle.dictionary.cfg"
done
note "first secret word $secret, guess $guess (column $present_column present)"

# --- Start -----------------------------------------------------------------------------
# Under the sanitizers the game's exit status also tells whether it leaked.
cat "$source_root/tests/lsan.supp" "$source_root/tests/e2e_lsan.supp" >"$work/lsan.supp" 2>/dev/null || true
(cd "$build" && LSAN_OPTIONS="suppressions=$work/lsan.supp:print_suppressions=0" \
    VANTLE_LEADERBOARD_URL="$base" exec "$game") >"$work/game.log" 2>&1 &
game_pid=$!

end=$((SECONDS + 60))
while [[ -z "$wid" ]]; do
    kill -0 "$game_pid" 2>/dev/null || fail "the game did not start"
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

# A spot of the background between the statistics and the board, below every
# message box and clear of every menu: the title's fade-in and the tutorial's
# dimming are seen there.
probe="260 400"
probe_color=$(image_pixel "$build/data/graphics/bg.png" $probe)
read -r r g b <<<"$probe_color"
(( r + g + b >= 120 )) || fail "the background is too dark at ($probe) to see dimming"
background_shown() { close_to "$(pixel $probe)" "$probe_color" 6; }
dimmed_color=$(awk -v c="$probe_color" 'BEGIN { split(c, v, " "); printf "%d %d %d", v[1] * 0.75, v[2] * 0.75, v[3] * 0.75 }')
dimmed() { close_to "$(pixel $probe)" "$dimmed_color" 6; }

# Title: after loading, the logo fades in over the background without the
# menu, then the menu appears. The fade lasts about half a second, shorter than
# some screenshots take on a busy machine, so a watcher follows it frame by frame.
"$watch" 90 "$win_x" "$win_y" $probe 280 226 80 28 $pale_yellow >"$work/fade.txt" ||
    fail "the title menu never appeared"
fade_frames=0
while read -r r g b menu; do
    if (( menu == 0 )) && close_to "$r $g $b" "$probe_color" 6; then
        fade_frames=$((fade_frames + 1))
    fi
done <"$work/fade.txt"
(( fade_frames >= 2 )) || fail "the logo did not fade in over the background ($fade_frames frames): $(tr '\n' ';' <"$work/fade.txt")"
shot title
note "title: menu after $fade_frames fade-in frames"
xdotool windowfocus --sync "$wid" 2>/dev/null || true

# --- Play: the name ------------------------------------------------------------
click_until "the name entry" 20 320 240 name_menu_shown
has_color 200 286 240 26 $yellow || fail "the name field is not shown in yellow"
press_key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
type_text "e2e testerx"
press_key BackSpace
shot name
press_key Return

# --- The game ---------------------------------------------------------------------
wait_for "the game's clock" 15 clock_white
shot game_start
has_color 60 160 200 24 $green || fail "no \"Score\" label"
type_text "${guess,,}"
guess_shown() { ! guess_empty; }
wait_for "the typed guess under \"Guess\"" 10 guess_shown
shot guess_typed
press_key Return
mark_h=$(convert "$build/data/graphics/right.pcx" -format %h info:)
right_color=$(image_pixel "$build/data/graphics/right.pcx" 3 $((mark_h / 2)))
present_color=$(image_pixel "$build/data/graphics/right2.pcx" 3 $((mark_h / 2)))
cell_mark_x() { echo $((327 + 56 * $1 - 30 + 3)); }
mark_y=$((166 + 5 + mark_h / 2))
present_marked() { close_to "$(pixel "$(cell_mark_x "$present_column")" $mark_y)" "$present_color" 12; }
wait_for "the present mark in column $present_column" 10 present_marked
close_to "$(pixel "$(cell_mark_x 0)" $mark_y)" "$right_color" 12 ||
    fail "column 0 of row 0 shows $(pixel "$(cell_mark_x 0)" $mark_y), not the right mark $right_color"
wait_for "the next row" 10 clock_white
shot game_marks
note "game: right and present marks seen"

# Tab: a hint fills a letter of the next row and spends one hint.
cp "$last" "$work/before_hint.png"
press_key Tab
hint_shown() {
    local hints row
    hints=$(compare -fuzz 2% -metric AE -extract 120x12+96+228 "$work/before_hint.png" "$last" null: 2>&1 || true)
    row=$(compare -fuzz 2% -metric AE -extract 280x56+296+222 "$work/before_hint.png" "$last" null: 2>&1 || true)
    (( ${hints%% *} > 0 && ${row%% *} > 0 ))
}
wait_for "the hint" 10 hint_shown
shot hint

# The clock turns red at five seconds left.
wait_for "the red clock" 30 clock_red
shot clock_red
note "game: clock red"

# Invalid words cost a chance each, until none is left.
lose_every_chance() {
    local chance
    for chance in 1 2 3 4 5; do
        type_text "zzzzz"
        press_key Return
        if (( chance < 5 )); then
            wait_for "invalid word $chance to be refused" 10 guess_empty
            wait_for "the row to be open again" 10 clock_white
        fi
    done
}
lose_every_chance

# --- The leaderboard after the game ---------------------------------------------------
wait_for "the leaderboard" 30 leaderboard_shown
highlighted=0
plain=0
for n in $(seq 16); do
    shot "leaderboard_$n"
    if has_color 80 62 480 26 $pale_yellow; then
        highlighted=$((highlighted + 1))
    elif has_color 80 62 480 26 $white; then
        plain=$((plain + 1))
    fi
    (( highlighted > 1 && plain > 1 )) && break
done
(( highlighted > 0 && plain > 0 )) ||
    fail "the player's row does not blink ($highlighted highlighted, $plain plain frames)"
note "leaderboard: own row blinked"

query="$base/r7net2/leaderboards/query.php?game=vantle&version=1.2&mode=normal&option=0&limit=10"
multiplier=$(sed -n 's/^#define QUIB_SCORE_MULTIPLIER \([0-9]*\).*/\1/p' "$source_root/game/leaderboard_identity.h")
offset=$(sed -n 's/^#define QUIB_SCORE_OFFSET \([0-9]*\).*/\1/p' "$source_root/game/leaderboard_identity.h")
answer=$(curl -fs "$query") || fail "the leaderboard server does not answer"
grep -q "name: e2e tester" <<<"$answer" || fail "the server holds no score for e2e tester: $answer"
grep -q "score: $((0 * multiplier + offset))" <<<"$answer" || fail "the stored score is not 0: $answer"
note "server: stored the score of e2e tester"

# Play Again starts a new game at once; Exit Game slides back to the title.
click_until "the new game" 20 320 412 clock_white
shot play_again
click_until "the title after the game" 20 156 428 main_menu_shown
shot title_again

# --- The tutorial -------------------------------------------------------------------------
click 320 336
for message in 1 2 3 4 5 6 7 8; do
    wait_for "tutorial message $message" 20 dimmed
    shot "tutorial_$message"
    cp "$last" "$work/message.png"
    if (( message < 8 )); then
        # Each click replaces the message, or hides it while the game plays on.
        click_until "tutorial message $message to go" 20 600 100 changed_from "$work/message.png" 460x300+82+80
    else
        click_until "the title after the tutorial" 20 600 100 main_menu_shown
    fi
done
note "tutorial: 8 messages clicked through"

# --- Options: uploading off ---------------------------------------------------------------
click_until "the options" 20 320 272 options_shown
shot options_yes
cp "$last" "$work/options_yes.png"
click_until "the upload option to change" 20 320 272 changed_from "$work/options_yes.png" 200x26+220+260
shot options_no
click_until "the main menu after the options" 20 320 304 main_menu_shown

# A game without uploading ends on the game screen with its own menu.
click_until "the name entry" 20 320 240 name_menu_shown
click_until "the second game" 20 320 334 clock_white
lose_every_chance
game_over_menu() { has_color 60 380 200 26 $pale_yellow && ! has_color 60 348 200 26 $green; }  # "Play Again", no "Guess"
wait_for "the game-over menu" 30 game_over_menu
shot game_over
click_until "the title after the game over" 20 156 428 main_menu_shown

# --- The leaderboard from the title ----------------------------------------------------------
click_until "the leaderboard from the title" 20 320 304 leaderboard_shown
for n in $(seq 8); do
    shot "leaderboard_title_$n"
    ! has_color 80 62 480 26 $pale_yellow || fail "a row blinks on the leaderboard opened from the title"
done
answer=$(curl -fs "$query") || fail "the leaderboard server does not answer"
(( $(grep -c "name: " <<<"$answer") == 1 )) || fail "a score was uploaded with uploading off: $answer"
click_until "the main menu after the leaderboard" 20 320 448 main_menu_shown

# --- Quit -------------------------------------------------------------------------------------------
click 320 368
status=0
end=$((SECONDS + 20))
while kill -0 "$game_pid" 2>/dev/null; do
    (( SECONDS < end )) || fail "the game did not end after Quit"
    sleep 0.1
done
wait "$game_pid" || status=$?
game_pid=""
(( status == 0 )) || fail "the game exited with status $status"

config_dir=""
for app in "${app_dirs[@]}"; do
    if [[ -f "$XDG_CONFIG_HOME/r7-ox/$app/settings.ini" ]]; then
        config_dir="$XDG_CONFIG_HOME/r7-ox/$app"
        data_dir="$XDG_DATA_HOME/r7-ox/$app"
    fi
done
[[ -n "$config_dir" ]] || fail "no settings.ini"
note "per-user directories: r7-ox/$(basename "$config_dir")"
settings="$config_dir/settings.ini"
state_file="$data_dir/vantle.dictionary.cfg"
grep -Eq '^Player Name ?= ?e2e tester$' "$settings" || fail "settings.ini lacks the player's name: $(cat "$settings")"
grep -Eq '^Upload Scores ?= ?No$' "$settings" || fail "settings.ini lacks the upload option: $(cat "$settings")"
[[ $(stat -c %s "$data_dir/vantle.highscore" 2>/dev/null) == 4 ]] || fail "no 4-byte high score file"
[[ -f "$state_file" ]] || fail "no dictionary state file"
! cmp -s "$state_file" "$work/state.before" || fail "the dictionary state file was not updated"
note "all checks passed"
