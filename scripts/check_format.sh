#!/usr/bin/env bash
# Fails when a C or C++ source of the repository is not formatted as
# .clang-format says. Fix with: git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
if ! clang-format --dry-run --Werror "${sources[@]}" 2>/tmp/vantle-format.$$; then
    head -n 40 /tmp/vantle-format.$$ >&2
    rm -f /tmp/vantle-format.$$
    echo "format: run clang-format -i on the files above (see .clang-format)" >&2
    exit 1
fi
rm -f /tmp/vantle-format.$$
echo "format: every source follows .clang-format"
