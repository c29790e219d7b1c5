#!/usr/bin/env bash
# Installs the build into a throwaway prefix, as the packages do, and plays the
# installed copy: the game started from an unrelated directory must find its
# data under <prefix>/share/vantle, reach its title and quit cleanly, keeping
# its settings in the player's own directory; the menu entry and the service
# must name the installed programs, and nothing of the build's bookkeeping may
# be installed. The menu entry and the AppStream metadata must validate, every
# manual page must render without a warning and say what the programs print,
# and the two Debian packages built from the same tree must pass lintian with
# no error and no warning.
#
# usage: install_test.sh <build directory>
# Needs DISPLAY (an X server without a window manager), xdotool,
# desktop-file-validate, appstreamcli, man and lintian.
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

app_id=org.example.vantle.Vantle
for file in games/vantle games/vantle_dict bin/vantle-server \
    share/vantle/data/r7f.dat share/vantle/data/vantle.dictionary \
    share/vantle/data/graphics/logoimage.png share/vantle/data/sounds/logo.ogg \
    share/vantle/data/fonts/font_arial36.pcx \
    share/vantle/data/fonts/NOTICE.txt share/vantle/data/fonts/OFL-1.1.txt \
    share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
    share/man/man6/vantle.6.gz share/man/man8/vantle-server.8.gz share/man/man1/vantle_dict.1.gz \
    share/doc/vantle/copyright share/doc/vantle/changelog.gz \
    share/doc/vantle-server/copyright share/doc/vantle-server/changelog.gz \
    lib/systemd/system/vantle-server.service; do
    [[ -s "$prefix/$file" ]] || fail "$file is not installed"
done
for size in 16 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    [[ $(identify -format '%wx%h' "$icon" 2>/dev/null) == "${size}x${size}" ]] || fail "no ${size}x${size} icon at $icon"
done
leftovers=$(find "$prefix/share/vantle" \( -name CMakeFiles -o -name '*.cmake' -o -name Makefile \) -print)
[[ -z "$leftovers" ]] || fail "build files installed: $leftovers"

desktop="$prefix/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || fail "the menu entry is not valid"
grep -qx "Exec=$prefix/games/vantle" "$desktop" || fail "the menu entry does not start $prefix/games/vantle: $(grep Exec "$desktop")"
grep -qx "Icon=$app_id" "$desktop" || fail "the menu entry does not show the icon $app_id"
grep -qx "Categories=Game;LogicGame;" "$desktop" || fail "the menu entry is not filed under Game;LogicGame;"
# Warnings count as failures: software centres drop metadata that has them.
appstreamcli validate --no-net --explain "$prefix/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    fail "the AppStream metadata is not valid: $(cat "$work/appstream.log")"
! grep -Eq '^[EW]: ' "$work/appstream.log" || fail "the AppStream metadata has warnings: $(cat "$work/appstream.log")"
service="$prefix/lib/systemd/system/vantle-server.service"
grep -q "^ExecStart=$prefix/bin/vantle-server " "$service" || fail "the service does not start $prefix/bin/vantle-server: $(grep ExecStart "$service")"

# One version everywhere: what the programs print is what their pages, the
# packages and the metadata say.
version=$("$prefix/games/vantle" --version) || fail "vantle --version failed"
version=${version#vantle }
[[ $("$prefix/bin/vantle-server" --version) == "vantle-server $version" ]] || fail "vantle-server --version is not $version"
[[ $("$prefix/games/vantle_dict" --version) == "vantle_dict $version" ]] || fail "vantle_dict --version is not $version"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$app_id.metainfo.xml" || fail "the metadata has no release $version"
[[ $(zcat "$prefix/share/doc/vantle/changelog.gz" | head -1) == "vantle ($version) "* ]] || fail "the changelog does not start with $version"
"$prefix/games/vantle" --help >"$work/help.txt" || fail "vantle --help failed"
"$prefix/bin/vantle-server" --help >"$work/help-server.txt" || fail "vantle-server --help failed"
"$prefix/games/vantle_dict" --help >"$work/help-dict.txt" || fail "vantle_dict --help failed"
for entry in vantle:man6/vantle.6.gz:help.txt vantle-server:man8/vantle-server.8.gz:help-server.txt \
    vantle_dict:man1/vantle_dict.1.gz:help-dict.txt; do
    IFS=: read -r program page help <<<"$entry"
    # man prints groff's warnings on standard error; a clean page prints none.
    # Lines as wide as a paragraph: no wrapping splits a name or an option.
    MANWIDTH=1000 man --warnings -l "$prefix/share/man/$page" >"$work/page.txt" 2>"$work/page.err" ||
        fail "man cannot render $page"
    [[ ! -s "$work/page.err" ]] || fail "$page renders with warnings: $(cat "$work/page.err")"
    grep -q "Vantle $version" "$work/page.txt" || fail "$page does not name version $version"
    grep -q "\"$program $version\"" "$work/page.txt" || fail "$page does not show what $program --version prints"
    for option in $(grep -oE -- '--[a-z][a-z-]*' "$work/$help" | sort -u); do
        grep -q -- "$option" "$work/page.txt" || fail "$page does not explain $option, which $program --help lists"
    done
done

# The Debian packages of this build, checked as Debian checks uploads.
# Informational tags are shown but pass; each one is deliberate.
(cd "$build" && cpack -B "$work/packages" >"$work/cpack.log" 2>&1) || fail "cpack failed: $(cat "$work/cpack.log")"
debs=("$work"/packages/vantle_"$version"_*.deb "$work"/packages/vantle-server_"$version"_*.deb)
for deb in "${debs[@]}"; do
    [[ -s "$deb" ]] || fail "no package $deb: $(ls "$work/packages")"
done
# The game loads libcurl only when it first talks to the leaderboard, so the
# package must name it: the linker's list no longer shows it.
dpkg-deb -f "${debs[0]}" Depends | grep -q 'libcurl4' ||
    fail "the game package does not depend on libcurl4: $(dpkg-deb -f "${debs[0]}" Depends)"
lintian --fail-on error,warning --display-level '>=info' "${debs[@]}" >"$work/lintian.log" 2>&1 ||
    fail "lintian finds errors or warnings: $(cat "$work/lintian.log")"
sed 's/^/  lintian: /' "$work/lintian.log"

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
