#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test: unit tests in parallel, then
# the tests that open a window, one at a time, on a private Xvfb display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"

# One code style for the whole tree.
"$root/scripts/check_format.sh"

# The optimised build that scripts/run.sh makes must compile too: optimisation
# brings its own warnings.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTLE_TESTS=OFF >/dev/null
cmake --build "$root/build"

build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTLE_SANITIZE=ON >/dev/null
cmake --build "$build"

# Nothing a test does may touch the real user's files.
scratch=$(mktemp -d /tmp/vantle-test.XXXXXX)
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

# OpenAL's silent device: audio installs and plays with no sound card.
export ALSOFT_DRIVERS=null
# GTK's accessibility bridge (started by the native-dialog add-on) has no bus here.
export NO_AT_BRIDGE=1
# intercept_tls_get_addr=0: GCC 12's sanitizer runtime guesses the bounds of
# a dynamically loaded library's thread-local block from a pre-2.25 glibc
# layout; when the block happens to start 16 bytes into a page it reads a
# bogus range and the leak checker's tracer crashes at exit ("Tracer caught
# signal 11"). Those blocks are ordinary heap blocks reachable from the
# thread's static TLS, so the leak check still sees through them.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# A private X display for the window tests.
source "$root/scripts/private_display.sh"
start_private_display 90 400 "$scratch/xvfb.log"
xvfb_pid=$private_display_pid
cleanup() {
    for f in "$root"/scripts/test.d/*.cleanup; do [[ -e "$f" ]] && source "$f"; done
    kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# Per-subsystem set-up (a throwaway database server, fuzzing runs, ...).
export VANTLE_ROOT="$root" VANTLE_BUILD="$build" VANTLE_SCRATCH="$scratch"
for f in "$root"/scripts/test.d/*.sh; do
    [[ -e "$f" ]] && source "$f"
done

cd "$build"
# The unit tests need no window, so they run without the display. The display
# resets whenever its last client leaves (see private_display.sh), and a client
# it takes in at that moment is closed with the reset: with two test programs
# starting and ending side by side, that once killed one with SIGPIPE inside
# al_init.
env -u DISPLAY ctest --output-on-failure -j 2 -L unit
ctest --output-on-failure -j 1 -L display
echo "test: all tests passed"
