#!/usr/bin/env bash
# Builds the Debian packages: build-package/packages/vantle_<version>_<arch>.deb
# (the game) and vantle-server_<version>_<arch>.deb (the leaderboard server as
# a systemd service), with their debug symbols apart in -dbgsym .ddeb files.
# Install both with:
#   sudo apt install ./build-package/packages/*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"

# Debian's own compiler and linker flags (optimisation, debug symbols for the
# -dbgsym packages, and the hardening every Debian binary gets), with
# assertions off as in any release build.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS) -DNDEBUG"
export CFLAGS="$(dpkg-buildflags --get CFLAGS) $CPPFLAGS"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"

build="$root/build-package"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DVANTLE_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build"
rm -rf "$build/packages"
(cd "$build" && cpack >/dev/null)
for deb in "$build"/packages/*.deb; do
    echo "$deb"
    dpkg-deb --field "$deb" Package Version Depends | sed 's/^/    /'
done
