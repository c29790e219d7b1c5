# Fuzzes the leaderboard answer parser for a short while (libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer, built with clang 14).
#
# scripts/test.sh sources this before running ctest, with VANTLE_ROOT,
# VANTLE_BUILD and VANTLE_SCRATCH set. Run on its own for a longer session:
#   VANTLE_FUZZ_SECONDS=3600 bash scripts/test.d/50-fuzz.sh
# which builds into build-fuzz/ and keeps its corpus and any crash inputs there.
# A crash fails the test run; the crash input is kept under the build dir.

vantle_fuzz_r7net() (
    set -euo pipefail
    local root="${VANTLE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
    local out corpus
    if [[ -n "${VANTLE_BUILD:-}" ]]; then
        out="$VANTLE_BUILD/fuzz"
        corpus="${VANTLE_SCRATCH:-$out}/r7net-parser-corpus"
    else
        out="$root/build-fuzz"
        corpus="$out/corpus"
    fi
    local seconds="${VANTLE_FUZZ_SECONDS:-25}"
    local compiler
    compiler=$(command -v clang++-14 || command -v clang++ || true)
    if [[ -z "$compiler" ]]; then
        echo "fuzz: clang++ not found; the parser was not fuzzed" >&2
        return 1
    fi
    mkdir -p "$out" "$corpus"

    local binary="$out/r7net_parser_fuzz" log="$out/r7net_parser_fuzz.log"
    # shellcheck disable=SC2046
    "$compiler" -std=c++20 -g -O1 -Wall -Wextra -Werror \
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -I"$root" "$root/tests/fuzz/r7net_parser_fuzz.cpp" "$root/r7net/r7net.cpp" \
        $(pkg-config --cflags --libs libcurl) -o "$binary"

    echo "fuzz: r7net answer parser for ${seconds}s"
    # New inputs go to the first corpus dir only; the repository's seeds stay
    # as they are.
    if ! "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
            -dict="$root/tests/fuzz/r7net_parser.dict" \
            -artifact_prefix="$out/" \
            "$corpus" "$root/tests/fuzz/corpus/parser" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "fuzz: the r7net answer parser failed; input kept in $out/" >&2
        return 1
    fi
    grep -E "^Done [0-9]+ runs" "$log" | sed 's/^/fuzz: /' || true
)

vantle_fuzz_r7net
unset -f vantle_fuzz_r7net
