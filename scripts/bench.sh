#!/usr/bin/env bash
# Measures the game against the least a program like it can do: a bare Allegro
# loop (bench/bare.cpp) with the same add-ons, the same 640x480 window and a
# 60 Hz clear and flip. Both run side by side, interleaved, on a private Xvfb
# display with audio on OpenAL's silent device, and the script prints a table
# of the figures and their ratios:
#   - CPU time (user + system, all threads, from /proc) over a fixed time on the
#     title and in a game waiting for input (the bare loop: the same time idle);
#   - exec to the first title frame (both print the wall-clock time of their
#     first frame when R7F_REPORT_FIRST_FRAME is set);
#   - peak resident memory (VmHWM), and the decoded size of the game's assets;
#   - start-up and memory also against the bare loop drawing one bitmap, the
#     floor of any program that shows a picture on a software GL driver;
#   - every program with the GL driver's shader cache warm, as a player's is
#     from the second start on (untimed warm-up runs come first);
#   - with valgrind present: instructions per drawn frame, and per logic tick
#     for everything but drawing (loop, logic, event and audio threads),
#     counted by callgrind with the GL rasteriser on the main thread.
#
# Usage: scripts/bench.sh
# Environment: BENCH_ROUNDS (default 3), BENCH_SECONDS per CPU window
# (default 15), BENCH_CALLGRIND=0 to skip the instruction counts,
# BENCH_BUILD (default build-bench). Figures of a round are medians over rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
rounds=${BENCH_ROUNDS:-3}
seconds=${BENCH_SECONDS:-15}
callgrind=${BENCH_CALLGRIND:-1}
settle=2          # seconds after the first frame (the title's fade-in) before measuring
cg_seconds=20     # wall time per callgrind window; it runs some 50 times slower

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTLE_TESTS=OFF >/dev/null
cmake --build "$build" --target vantle bench_bare bench_asset_bytes >/dev/null

scratch=$(mktemp -d /tmp/vantle-bench.XXXXXX)
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
export ALSOFT_DRIVERS=null NO_AT_BRIDGE=1
# Nothing listens there: a game that ended would fail fast instead of uploading.
export VANTLE_LEADERBOARD_URL=http://127.0.0.1:9

source "$root/scripts/private_display.sh"
start_private_display 500 400 "$scratch/xvfb.log"
xvfb_pid=$private_display_pid
prog_pid=""
cleanup() {
    [[ -n "$prog_pid" ]] && kill "$prog_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# --- Running one program ---------------------------------------------------------
# start <name> <command...>: runs it from the build directory (the game finds its
# data there); the wall-clock time just before exec goes to $scratch/<name>.start.
start() {
    local name=$1
    shift
    rm -f "$scratch/$name.err"
    (cd "$build" && R7F_REPORT_FIRST_FRAME=1 exec bash -c 'echo "$EPOCHREALTIME" >"$0"; exec "$@"' \
        "$scratch/$name.start" "$@") 2>"$scratch/$name.err" >/dev/null &
    prog_pid=$!
}

# wait_first_frame <name> <seconds>: prints milliseconds from exec to the first frame.
wait_first_frame() {
    local name=$1 end=$((SECONDS + $2)) line
    while :; do
        line=$(grep -m1 '^first frame ' "$scratch/$name.err" 2>/dev/null || true)
        [[ -n "$line" ]] && break
        kill -0 "$prog_pid" 2>/dev/null || { echo "bench: $name ended early" >&2; cat "$scratch/$name.err" >&2; exit 1; }
        (( SECONDS < end )) || { echo "bench: $name drew no frame" >&2; exit 1; }
        sleep 0.02
    done
    awk -v s="$(cat "$scratch/$name.start")" -v f="${line#first frame }" 'BEGIN { printf "%.0f", (f - s) * 1000 }'
}

# CPU time of a process so far, in clock ticks (user + system, every thread).
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# cpu_over <seconds>: CPU milliseconds the running program spends in that time.
cpu_over() {
    local before after hz
    hz=$(getconf CLK_TCK)
    before=$(cpu_ticks "$prog_pid")
    sleep "$1"
    after=$(cpu_ticks "$prog_pid")
    echo $(( (after - before) * 1000 / hz ))
}

peak_rss_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$prog_pid/status"; }

stop() {
    kill "$prog_pid" 2>/dev/null || true
    wait "$prog_pid" 2>/dev/null || true
    prog_pid=""
}

# The game's window (Allegro also makes a helper window; the game's has the title).
game_window() {
    local candidate
    for _ in $(seq 100); do
        for candidate in $(xdotool search --pid "$prog_pid" --name Vantle 2>/dev/null || true); do
            if [[ $(xdotool getwindowname "$candidate" 2>/dev/null) == Vantle ]]; then
                echo "$candidate"
                return
            fi
        done
        sleep 0.1
    done
    echo "bench: no game window" >&2
    exit 1
}

# click <window> <x> <y> <hold seconds>: the game polls the button once per tick.
click() {
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.2
    xdotool mousedown 1
    sleep "$4"
    xdotool mouseup 1
    sleep 0.2
}

# From the title into a game waiting for the first guess: "Play", "Start Game".
enter_game() {
    local wid
    wid=$(game_window)
    click "$wid" 320 240 "$1"
    click "$wid" 320 334 "$1"
}

# Away from every menu item, so that nothing is hovered while measuring.
park_pointer() { xdotool mousemove --window "$(game_window)" 20 460; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# --- Warming the shader cache ------------------------------------------------------------
# The software GL driver compiles its shaders on first use and keeps them in
# an on-disk cache, which takes a program a few starts to fill (Vantle draws
# more kinds of things than the bare loop, so it needs more of them). A player
# meets the game with the cache warm from the second start on; so are the
# programs measured here: each runs through its measured steps, untimed,
# until a whole round adds nothing to the cache.
cache_bytes() { du -sb "$XDG_CACHE_HOME" 2>/dev/null | awk '{ print $1 }'; }
warm_up_round() {
    local name
    for name in bare picture; do
        if [[ "$name" == bare ]]; then start bare ./bench_bare; else start picture ./bench_bare --draw-bitmap; fi
        wait_first_frame "$name" 60 >/dev/null
        sleep 1
        stop
    done
    start game ./vantle
    wait_first_frame game 60 >/dev/null
    park_pointer
    sleep "$settle"
    enter_game 0.15
    park_pointer
    sleep "$settle"
    stop
}
max_warm_ups=6
for warm_up in $(seq "$max_warm_ups"); do
    before=$(cache_bytes)
    echo "bench: warming the shader cache ($warm_up)" >&2
    warm_up_round
    [[ "$(cache_bytes)" == "$before" ]] && break
done

# --- CPU, start-up and memory, interleaved ---------------------------------------------
: >"$scratch/bare.cpu"; : >"$scratch/title.cpu"; : >"$scratch/game.cpu"
: >"$scratch/bare.first"; : >"$scratch/game.first"; : >"$scratch/bare.rss"; : >"$scratch/game.rss"
: >"$scratch/picture.first"; : >"$scratch/picture.rss"
for round in $(seq "$rounds"); do
    echo "bench: round $round of $rounds" >&2
    start bare ./bench_bare
    wait_first_frame bare 60 >>"$scratch/bare.first"
    echo >>"$scratch/bare.first"
    sleep "$settle"
    cpu_over "$seconds" >>"$scratch/bare.cpu"
    peak_rss_kb >>"$scratch/bare.rss"
    stop

    start picture ./bench_bare --draw-bitmap
    wait_first_frame picture 60 >>"$scratch/picture.first"
    echo >>"$scratch/picture.first"
    sleep "$settle"
    peak_rss_kb >>"$scratch/picture.rss"
    stop

    start game ./vantle
    wait_first_frame game 60 >>"$scratch/game.first"
    echo >>"$scratch/game.first"
    park_pointer
    sleep "$settle"
    cpu_over "$seconds" >>"$scratch/title.cpu"
    enter_game 0.15
    park_pointer
    sleep "$settle"
    cpu_over "$seconds" >>"$scratch/game.cpu"
    peak_rss_kb >>"$scratch/game.rss"
    stop
done

assets_kb=$(( $("$build/bench_asset_bytes" "$build/data") / 1024 ))

# --- Instructions per frame and per tick ---------------------------------------------
# Inclusive instructions of a function in a callgrind dump, and how often it was called.
inclusive_ir() {
    callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
        awk -v f="$2" 'index($0, f) { gsub(/,/, "", $1); print $1; exit }'
}
call_count() {
    awk -v f="$2" '/^cfn=/ { hit = index($0, f) > 0; next } /^calls=/ && hit { split($0, a, /[= ]/); n += a[2] } { hit = hit && /^calls=/ }
        END { print n + 0 }' "$1"
}
per_call() {
    local ir calls
    ir=$(inclusive_ir "$1" "$2")
    calls=$(call_count "$1" "$2")
    if [[ -z "$ir" || "$calls" == 0 ]]; then echo "-"; else awk -v i="$ir" -v c="$calls" 'BEGIN { printf "%.3f", i / c / 1e6 }'; fi
}
# per_tick <dump> <frame function> <tick function>: everything the process did
# but drawing (the loop, the logic, the event and audio threads), per tick.
per_tick() {
    local total frames ticks
    total=$(awk '/^summary:/ { print $2; exit }' "$1")
    frames=$(inclusive_ir "$1" "$2")
    ticks=$(call_count "$1" "$3")
    if [[ -z "$total" || -z "$frames" || "$ticks" == 0 ]]; then echo "-"; else awk -v t="$total" -v f="$frames" -v c="$ticks" 'BEGIN { printf "%.3f", (t - f) / c / 1e6 }'; fi
}

cg_bare_frame=- cg_bare_tick=- cg_title_frame=- cg_title_tick=- cg_game_frame=- cg_game_tick=-
if [[ "$callgrind" != 0 ]] && command -v valgrind >/dev/null && command -v callgrind_control >/dev/null; then
    echo "bench: counting instructions with callgrind" >&2
    # The rasteriser's threads would hide the drawing from the frame's count.
    export LP_NUM_THREADS=0
    cg=(valgrind --tool=callgrind --compress-strings=no --compress-pos=no --dump-instr=no)

    start cgbare "${cg[@]}" --callgrind-out-file="$scratch/cg.bare" ./bench_bare
    wait_first_frame cgbare 300 >/dev/null
    sleep "$settle"
    callgrind_control -z "$prog_pid" >/dev/null
    sleep "$cg_seconds"
    callgrind_control -d bare "$prog_pid" >/dev/null
    stop
    dump=$(ls "$scratch"/cg.bare.* 2>/dev/null | head -n1 || true)
    if [[ -n "$dump" ]]; then
        cg_bare_frame=$(per_call "$dump" "bare_frame(")
        cg_bare_tick=$(per_tick "$dump" "bare_frame(" "bare_tick(")
    fi

    start cggame "${cg[@]}" --callgrind-out-file="$scratch/cg.game" ./vantle
    wait_first_frame cggame 600 >/dev/null
    park_pointer
    sleep $((settle * 5))
    callgrind_control -z "$prog_pid" >/dev/null
    sleep "$cg_seconds"
    callgrind_control -d title "$prog_pid" >/dev/null
    enter_game 1.5
    park_pointer
    sleep $((settle * 5))
    callgrind_control -z "$prog_pid" >/dev/null
    sleep "$cg_seconds"
    callgrind_control -d game "$prog_pid" >/dev/null
    stop
    for dump in "$scratch"/cg.game.*; do
        case $(grep -m1 '^desc: Trigger' "$dump" 2>/dev/null) in
            *title*) cg_title_frame=$(per_call "$dump" "r7f_render("); cg_title_tick=$(per_tick "$dump" "r7f_render(" "app_logic(") ;;
            *game*) cg_game_frame=$(per_call "$dump" "r7f_render("); cg_game_tick=$(per_tick "$dump" "r7f_render(" "app_logic(") ;;
        esac
    done
fi

# --- The table ---------------------------------------------------------------------------
bare_cpu=$(median <"$scratch/bare.cpu")
title_cpu=$(median <"$scratch/title.cpu")
game_cpu=$(median <"$scratch/game.cpu")
bare_first=$(median <"$scratch/bare.first")
game_first=$(median <"$scratch/game.first")
bare_rss=$(median <"$scratch/bare.rss")
game_rss=$(median <"$scratch/game.rss")
picture_first=$(median <"$scratch/picture.first")
picture_rss=$(median <"$scratch/picture.rss")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }
row() { printf '| %-50s | %14s | %14s | %6s |\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }

echo
echo "Vantle against the bare Allegro loop ($rounds interleaved rounds, medians; CPU windows of ${seconds} s)"
echo
printf '| %-50s | %14s | %14s | %6s |\n' measurement Vantle bare ratio
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..52})" "$(printf -- '-%.0s' {1..16})" "$(printf -- '-%.0s' {1..16})" "$(printf -- '-%.0s' {1..8})"
row "CPU ms over ${seconds} s on the title" "$title_cpu" "$bare_cpu"
row "CPU ms over ${seconds} s in a game waiting for input" "$game_cpu" "$bare_cpu"
row "exec to the first title frame, ms" "$game_first" "$bare_first"
row "peak RSS, kB" "$game_rss" "$bare_rss"
row "peak RSS, kB, bare + decoded assets ($assets_kb kB)" "$game_rss" "$((bare_rss + assets_kb))"
row "exec to the first frame, ms, bare drawing a bitmap" "$game_first" "$picture_first"
row "peak RSS, kB, bare drawing a bitmap + decoded assets" "$game_rss" "$((picture_rss + assets_kb))"
row "M instructions per drawn frame, title" "$cg_title_frame" "$cg_bare_frame"
row "M instructions per drawn frame, game" "$cg_game_frame" "$cg_bare_frame"
row "M instructions per tick but drawing, title" "$cg_title_tick" "$cg_bare_tick"
row "M instructions per tick but drawing, game" "$cg_game_tick" "$cg_bare_tick"
echo
echo "Single runs: CPU ms bare $(tr '\n' ' ' <"$scratch/bare.cpu")/ title $(tr '\n' ' ' <"$scratch/title.cpu")/ game $(tr '\n' ' ' <"$scratch/game.cpu")"
echo "             first frame ms bare $(tr '\n' ' ' <"$scratch/bare.first")/ bare drawing a bitmap $(tr '\n' ' ' <"$scratch/picture.first")/ game $(tr '\n' ' ' <"$scratch/game.first")"
