#!/usr/bin/env bash
# Plays the built game end to end as a player would: the title's fade-in, a name
# typed and corrected, a game with a right and a present mark, a hint, the clock
# running into red, every chance lost, the leaderboard with the player's row
# blinking, Play Again, Exit, the whole tutorial, the options toggle, the
# leaderboard from the title, and Quit. Then checks what the player relies on:
# the settings, the high score and dictionary state files, and the score stored
# by the leaderboard server. Names and guesses are typed at full speed, and a
# guess typed ahead during an evaluation must solve the word. Last, a game ends
# against a server that never answers: the game keeps ticking while it waits,
# and a window close ends it within seconds with the high score intact.
#
# Usage: game_test.sh <vantle> <e2e_words> <e2e_watch> <vantle-server> <e2e_close> <e2e_silent_server>
# Needs DISPLAY (an X server without a window manager), xdotool and ImageMagick.
# Runs in throwaway per-user directories; E2E_SHOTS=<dir> keeps the screenshots.
set -euo pipefail

game=$1
words=$2
watch=$3
server=$4
close_window=$5
silent_server=$6
build=$(cd "$(dirname "$game")" && pwd)
source_root=$(cd "$(dirname "$0")/../.." && pwd)

source "$source_root/tests/e2e/e2e_lib.sh"

begin_work e2e xdotool import convert curl
server_pid=""
silent_pid=""
e2e_helpers=(server_pid silent_pid)
[[ -x "$server" ]] || fail "no leaderboard server executable: '$server'"
[[ -x "$close_window" && -x "$silent_server" ]] || fail "no e2e_close or e2e_silent_server"

# The per-user directories are named after the organisation and the program;
# whether the program's part is "vantle" or "Vantle" is the framework's choice,
# so the seed goes into both and the checks follow the one the game used.
app_dirs=(vantle Vantle)
for app in "${app_dirs[@]}"; do
    mkdir -p "$XDG_CONFIG_HOME/r7-ox/$app" "$XDG_DATA_HOME/r7-ox/$app"
done

# --- What the screens show ------------------------------------------------------

name_menu_shown() { has_color 230 250 180 26 $green; }                 # "Enter Name"
options_shown() { has_color 220 228 200 26 $green; }                   # "Upload Scores"
clock_white() { has_color 588 442 52 28 $white && ! has_color 588 442 52 28 $red; }
clock_red() { has_color 590 442 50 28 $red; }
guess_empty() { ! has_color 60 372 200 30 $yellow; }                   # the typed guess under "Guess"
loading_screen() { close_to "$(pixel 2 2)" "64 64 128" 4; }
# The line above the board that tells what happened (its top, clear of the cells).
message_shown() { has_color 289 141 300 22 $white; }
no_message() { ! message_shown; }
# watch_message <what> <seconds>: a message lasts seconds, shorter than some
# screenshots take on a busy machine, so the watcher looks for it frame by frame.
watch_message() {
    "$watch" "$2" "$win_x" "$win_y" $probe 289 141 300 22 255 255 255 >/dev/null || fail "no message for $1"
}
leave_question_shown() { has_color 289 113 300 22 $white; }
no_scores_shown() { has_color 200 196 240 30 $white; }                 # "No scores yet"
your_score_shown() { has_color 200 378 240 20 $white; }               # "Your score: N" below the table
game_over_title() { has_color 60 314 200 26 $green; }                 # "Game Over" where "Guess" was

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
start_game "$base"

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

# --- The keyboard on the title: the empty leaderboard, and back with Escape ----------
press_key Down Down Down Return
wait_for "the empty leaderboard" 20 no_scores_shown
leaderboard_shown || fail "no leaderboard title over \"No scores yet\""
shot leaderboard_empty
press_key Escape
wait_for "the title after Escape on the leaderboard" 10 main_menu_shown
note "title: Down, Down, Down, Enter showed \"No scores yet\"; Escape came back"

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
# The guess at full speed, Enter, and at once the secret and Enter again, all
# while the first guess is still being evaluated: the keys wait and then form
# the next guess as typed. Nothing waits in between, as the clock runs.
xdotool type --delay 0 "${guess,,}"
xdotool key Return
xdotool type --delay 0 "${secret,,}"
xdotool key Return
guess_shown() { ! guess_empty; }
wait_for "the typed guess under \"Guess\"" 10 guess_shown
shot guess_typed
mark_h=$(convert "$build/data/graphics/right.pcx" -format %h info:)
right_color=$(image_pixel "$build/data/graphics/right.pcx" 3 $((mark_h / 2)))
present_color=$(image_pixel "$build/data/graphics/right2.pcx" 3 $((mark_h / 2)))
cell_mark_x() { echo $((327 + 56 * $1 - 30 + 3)); }
mark_y() { echo $((166 + 56 * $1 + 5 + mark_h / 2)); }
# The marks show for a few seconds only before the next word, so a watcher
# looks for the present mark frame by frame; the right mark beside it stays as long.
present_marked() { close_to "$(pixel "$(cell_mark_x "$present_column")" "$(mark_y 0)")" "$present_color" 12; }
if ! present_marked; then
    "$watch" 30 "$win_x" "$win_y" $probe $(( $(cell_mark_x "$present_column") - 2 )) $(( $(mark_y 0) - 2 )) 5 5 \
        $present_color >/dev/null || fail "no present mark in column $present_column"
    shot game_marks
fi
close_to "$(pixel "$(cell_mark_x 0)" "$(mark_y 0)")" "$right_color" 12 ||
    fail "column 0 of row 0 shows $(pixel "$(cell_mark_x 0)" "$(mark_y 0)"), not the right mark $right_color"
note "game: right and present marks seen"
row_solved() {
    local column
    for column in 0 1 2 3 4; do
        close_to "$(pixel "$(cell_mark_x $column)" "$(mark_y 1)")" "$right_color" 12 || return 1
    done
}
# The solved row shows for two seconds only; the score that the word added
# stays, so either tells that the guess typed ahead solved it.
cp "$shots/game_start.png" "$work/game_start.png"
score_rose() { changed_from "$work/game_start.png" 120x26+96+192; }
solved_seen() { row_solved || score_rose; }
wait_for "the guess typed ahead to solve $secret" 15 solved_seen
shot game_solved
note "game: the guess typed ahead solved the word"
wait_for "the next word" 10 clock_white

# Tab: a hint fills a letter of the new word's first row and spends one hint.
cp "$last" "$work/before_hint.png"
press_key Tab
hint_shown() {
    local hints row
    hints=$(compare -fuzz 2% -metric AE -extract 120x12+96+228 "$work/before_hint.png" "$last" null: 2>&1 || true)
    row=$(compare -fuzz 2% -metric AE -extract 280x56+296+166 "$work/before_hint.png" "$last" null: 2>&1 || true)
    (( ${hints%% *} > 0 && ${row%% *} > 0 ))
}
wait_for "the hint" 10 hint_shown
shot hint

# The clock turns red at five seconds left.
wait_for "the red clock" 30 clock_red
shot clock_red
note "game: clock red"
# Then time runs out: the line above the board tells it, with the word.
watch_message "the time-out" 30
shot time_out
wait_for "the next word after the time-out" 15 clock_white
wait_for "the time-out message to go" 10 no_message
note "game: the time-out was told"

# Invalid words cost a chance each, until the game ends; the first is told.
# Keys typed while an earlier word is still evaluated wait their turn, so on a
# slow machine a word too many does no harm.
clock_shown() { clock_white || clock_red; }
# The last chance pip (beside the board) is green while a chance is left.
chances_gone() { ! has_color 600 258 22 22 $green; }
lose_every_chance() {
    local chance
    for chance in 1 2 3 4 5 6 7 8 9 10; do
        type_text "zzzzz"
        press_key Return
        if (( chance == 1 )); then
            watch_message "the unknown word" 15
            shot unknown_word
        fi
        refused() { (guess_empty && clock_shown) || chances_gone; }
        wait_for "invalid word $chance to be refused" 15 refused
        chances_gone && return 0
    done
    fail "the game did not end after every chance was lost"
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
grep -q "score: $((25 * multiplier + offset))" <<<"$answer" || fail "the stored score is not 25: $answer"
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
# From the keyboard: Enter turns the first page, Escape leaves at once.
press_key Down Down Down Down Return
wait_for "the tutorial from the keyboard" 20 dimmed
cp "$last" "$work/message.png"
press_key Return
wait_for "Enter to turn the tutorial's page" 20 changed_from "$work/message.png" 460x300+82+80
press_key Escape
wait_for "the title after Escape in the tutorial" 20 main_menu_shown
note "tutorial: Enter turned a page, Escape left it"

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
# Escape asks before leaving; Escape again stays in the game.
press_key Escape
wait_for "\"Leave this game?\"" 10 leave_question_shown
shot leave_question
press_key Escape
question_gone() { ! leave_question_shown; }
wait_for "the question to go" 10 question_gone
has_color 60 160 200 24 $green || fail "Escape on the question did not stay in the game"
lose_every_chance
game_over_menu() { has_color 60 380 200 26 $pale_yellow && ! has_color 60 348 200 26 $green; }  # "Play Again", no "Guess"
# The game-over line with the score, and the note that nothing was sent.
game_over_told() { game_over_menu && game_over_title; }
wait_for "the game-over menu and its line" 30 game_over_told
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

# --- A whole game from the keyboard, outside a full table -------------------------------------
# Ten better scores, the best under a name too long for its column.
long_name="Wordsmith_99 Extraordinaire_Qx"
for rank in 1 2 3 4 5 6 7 8 9 10; do
    name="Rival $rank"
    (( rank == 1 )) && name=$long_name
    curl -fs -G "$base/r7net2/leaderboards/insert.php" --data-urlencode game=vantle --data-urlencode version=1.2 \
        --data-urlencode mode=normal --data-urlencode option=0 --data-urlencode "name=$name" \
        --data-urlencode "score=$(( (1100 - 100 * rank) * multiplier + offset ))" >/dev/null ||
        fail "could not seed the leaderboard"
done
# Options: Down, Down, Enter; the upload item is the first that acts: Down, Enter; Escape back.
press_key Down Down Return
wait_for "the options from the keyboard" 10 options_shown
cp "$last" "$work/options_keys.png"
press_key Down Return
wait_for "the upload option to change from the keyboard" 10 changed_from "$work/options_keys.png" 200x26+220+260
press_key Escape
wait_for "the title after Escape in the options" 10 main_menu_shown
press_key Down Return
wait_for "the name entry from the keyboard" 10 name_menu_shown
press_key Return
wait_for "the game started from the keyboard" 15 clock_white
lose_every_chance
wait_for "the full leaderboard" 30 leaderboard_shown
wait_for "\"Your score\" below the table" 10 your_score_shown
shot leaderboard_outside
# The long name ends with its ellipsis well before the score column.
name_stops_short() { ! has_color 488 62 10 26 $white && ! has_color 488 62 10 26 $pale_yellow; }
name_stops_short || fail "the long name reaches the score column"
has_color 116 62 300 26 $white || fail "the long name is not shown"
press_key Escape
wait_for "the title after Escape on the leaderboard" 20 main_menu_shown
# Uploading back off, as the settings checks below expect.
press_key Down Down Return
wait_for "the options again" 10 options_shown
cp "$last" "$work/options_keys.png"
press_key Down Return
wait_for "the upload option to change back" 10 changed_from "$work/options_keys.png" 200x26+220+260
press_key Escape
wait_for "the title after the options" 10 main_menu_shown
note "keyboard: a game played and left, options changed, outside a full table"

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
[[ $(od -An -tu4 "$data_dir/vantle.highscore" | tr -d ' ') == 25 ]] || fail "the high score file does not hold 25"

# --- A leaderboard server that never answers -------------------------------------------------
"$silent_server" >"$work/silent.port" &
silent_pid=$!
for _ in $(seq 50); do
    [[ -s "$work/silent.port" ]] && break
    sleep 0.1
done
[[ -s "$work/silent.port" ]] || fail "the silent server did not start"
sed -i -E 's/^Upload Scores ?= ?No$/Upload Scores = Yes/' "$settings"
start_game "http://127.0.0.1:$(cat "$work/silent.port")"
wait_for "the title" 60 main_menu_shown
click_until "the name entry" 20 320 240 name_menu_shown
press_key Return
wait_for "the game's clock" 15 clock_white
lose_every_chance
# While the score is sent the waiting line's dots keep moving: the logic ticks
# and the frames go on. The line sits between the logo and the board.
waiting_shown() { message_shown && ! has_color 60 380 200 26 $pale_yellow; }
wait_for "the waiting line" 30 waiting_shown
shot waiting
keeps_moving "the waiting line" 300x22+289+141
note "silent server: the game ticks on while it waits"
# The window's close box while the request hangs.
"$close_window" "$wid" || fail "could not ask the window to close"
closed_at=$SECONDS
game_ends "a window close while waiting" 5
[[ $(od -An -tu4 "$data_dir/vantle.highscore" | tr -d ' ') == 25 ]] || fail "the high score file was damaged by the close"
grep -Eq '^Upload Scores ?= ?Yes$' "$settings" || fail "settings.ini lost the upload option: $(cat "$settings")"
note "silent server: a window close ended the game in $((SECONDS - closed_at)) s with the high score intact"

# Escape on the title quits, also while the leaderboard is still loading.
start_game "http://127.0.0.1:$(cat "$work/silent.port")"
wait_for "the title" 60 main_menu_shown
press_key Down Down Down Return
wait_for "\"Loading the leaderboard\"" 10 loading_shown
shot loading
xdotool key Escape
quit_at=$SECONDS
game_ends "Escape on the title while loading" 5
[[ $(od -An -tu4 "$data_dir/vantle.highscore" | tr -d ' ') == 25 ]] || fail "the high score file was damaged by Escape"
note "silent server: Escape on the title quit in $((SECONDS - quit_at)) s"
note "all checks passed"
