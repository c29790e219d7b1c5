#!/usr/bin/env bash
# Installs the build into a throwaway prefix, as the packages do, and plays the
# installed copy: the game started from an unrelated directory must find its
# data under <prefix>/share/vantle, reach its title and quit cleanly, keeping
# its settings in the player's own directory; the menu entry and the service
# must name the installed programs, and nothing of the build's bookkeeping may
# be installed.
#
# usage: install_test.sh <build directory>
# Needs DISPLAY (an X server without a window manager), xdotool and
# desktop-file-validate.
set -euo pipefail

build=$1
work=$(mktemp -d /tmp/vantle-install.XXXXXX)
game_pid=
cleanup() {
    [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "install_test: $*" >&2
    [[ -f "$work/game.log" ]] && sed 's/^/  game: /' "$work/game.log" >&2
    exit 1
}

prefix="$work/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

for file in games/vantle bin/vantle-server \
    share/vantle/data/r7f.dat share/vantle/data/vantle.dictionary \
    share/vantle/data/graphics/logoimage.png share/vantle/data/sounds/logo.ogg \
    share/vantle/data/fonts/font_arial36.pcx \
    share/applications/vantle.desktop share/icons/hicolor/64x64/apps/vantle.png \
    lib/systemd/system/vantle-server.service; do
    [[ -s "$prefix/$file" ]] || fail "$file is not installed"
done
leftovers=$(find "$prefix/share/vantle" \( -name CMakeFiles -o -name '*.cmake' -o -name Makefile \) -print)
[[ -z "$leftovers" ]] || fail "build files installed: $leftovers"

desktop="$prefix/share/applications/vantle.desktop"
desktop-file-validate "$desktop" || fail "the menu entry is not valid"
grep -qx "Exec=$prefix/games/vantle" "$desktop" || fail "the menu entry does not start $prefix/games/vantle: $(grep Exec "$desktop")"
service="$prefix/lib/systemd/system/vantle-server.service"
grep -q "^ExecStart=$prefix/bin/vantle-server " "$service" || fail "the service does not start $prefix/bin/vantle-server: $(grep ExecStart "$service")"
"$prefix/bin/vantle-server" --help >/dev/null || fail "the installed server does not run"

# The installed game, from the root directory, with a throwaway home. Leaks are
# the end-to-end test's business; here only the outcome counts.
mkdir -p "$work/config" "$work/data"
(cd / && XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    VANTLE_LEADERBOARD_URL=http://127.0.0.1:9 exec "$prefix/games/vantle") >"$work/game.log" 2>&1 &
game_pid=$!

wid=
end=$((SECONDS + 60))
while [[ -z "$wid" ]]; do
    kill -0 "$game_pid" 2>/dev/null || fail "the installed game ended before it opened its window"
    (( SECONDS < end )) || fail "no game window"
    for candidate in $(xdotool search --pid "$game_pid" --name Vantle 2>/dev/null || true); do
        [[ $(xdotool getwindowname "$candidate" 2>/dev/null) == Vantle ]] && wid=$candidate
    done
    sleep 0.1
done

# "Quit" on the title menu; clicked again until the game sees it, since the
# menu appears only once loading and the logo's fade-in are done.
end=$((SECONDS + 60))
while kill -0 "$game_pid" 2>/dev/null; do
    (( SECONDS < end )) || fail "the game did not quit from its title menu"
    xdotool mousemove --window "$wid" 320 370 mousedown 1 sleep 0.15 mouseup 1 2>/dev/null || true
    sleep 1
done
status=0
wait "$game_pid" || status=$?
game_pid=
(( status == 0 )) || fail "the installed game exited with status $status"
[[ -s "$work/config/r7-ox/Vantle/settings.ini" ]] || fail "no settings were saved in the player's directory"
[[ -s "$work/data/r7-ox/Vantle/vantle.highscore" ]] || fail "no high score file was saved in the player's directory"
echo "install_test: the installed game found its data, quit and saved its files"
