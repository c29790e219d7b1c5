#!/usr/bin/env bash
# Installs R7F alone (component r7f) into a throwaway prefix and builds the
# vector scene example against that copy, outside the source tree, once with
# CMake's find_package(R7F) and once with pkg-config, then plays each build
# from the example's script under the test display. Only the installed
# headers can be found: the example's include directory holds its own.
#
# usage: r7f_package_test.sh <build directory> <examples directory> [<compiler and linker flags>]
set -euo pipefail

build=$1
examples=$2
flags=${3:-}
work=$(mktemp -d /tmp/r7f-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "r7f_package_test: $*" >&2
    exit 1
}

prefix="$work/prefix"
cmake --install "$build" --component r7f --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for file in include/r7f/r7f.h include/r7f/vector.h include/r7f/gui.h \
    lib/libr7f_core.a lib/libr7f_media.a lib/libr7f_content.a lib/libr7f_ui.a \
    lib/cmake/R7F/R7FConfig.cmake lib/cmake/R7F/R7FConfigVersion.cmake lib/cmake/R7F/R7FTargets.cmake \
    lib/pkgconfig/r7f.pc; do
    [[ -s "$prefix/$file" ]] || fail "$file is not installed"
done
[[ ! -e "$prefix/include/r7f/core_internal.h" ]] || fail "a private header is installed"
[[ ! -e "$prefix/games" && ! -e "$prefix/share/vantle" ]] || fail "the game came with the framework"

# Both builds run where their data is: the example looks beside itself.
play() {
    local program=$1
    ln -s "$build/example_data" "$(dirname "$program")/example_data"
    mkdir -p "$work/home/config" "$work/home/data"
    XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
        "$program" --script "$examples/scripts/vector_scene.script" || fail "$program failed its script"
}

# find_package(R7F), every target namespaced.
cmake -S "$examples/standalone" -B "$work/cmake-build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null \
    || fail "find_package(R7F) did not configure"
cmake --build "$work/cmake-build" >/dev/null || fail "the example did not build with find_package(R7F)"
play "$work/cmake-build/vector_scene"

# pkg-config, from the prefix's own .pc file.
mkdir -p "$work/pc-build"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
pkg-config --exists r7f || fail "pkg-config does not find r7f"
# shellcheck disable=SC2046,SC2086
c++ -std=c++20 $flags -I"$examples" -o "$work/pc-build/vector_scene" \
    "$examples/vector_scene.cpp" "$examples/support/script.cpp" "$examples/support/data_file.cpp" \
    $(pkg-config --cflags --libs r7f) || fail "the example did not build with pkg-config"
play "$work/pc-build/vector_scene"
echo "r7f_package_test: built and played the example against the installed R7F both ways"
