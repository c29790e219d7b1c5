#!/usr/bin/env bash
# Builds the Debian packages: build-package/packages/vantle_<version>_<arch>.deb
# (the game) and vantle-server_<version>_<arch>.deb (the leaderboard server as
# a systemd service). Install both with:
#   sudo apt install ./build-package/packages/*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"

build="$root/build-package"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTLE_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build"
rm -rf "$build/packages"
(cd "$build" && cpack >/dev/null)
for deb in "$build"/packages/*.deb; do
    echo "$deb"
    dpkg-deb --field "$deb" Package Version Depends | sed 's/^/    /'
done
