#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it (with the local
# leaderboard server, when one is not already answering).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"

build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTLE_TESTS=OFF >/dev/null
cmake --build "$build"

export VANTLE_ROOT="$root" VANTLE_BUILD="$build"
for f in "$root"/scripts/run.d/*.sh; do
    [[ -e "$f" ]] && source "$f"
done

exec "$build/vantle" "$@"
