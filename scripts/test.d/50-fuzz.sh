# Fuzzes every loader of a file or a network answer, and the server's
# reading of a request, for a short while:
# libFuzzer with AddressSanitizer, UndefinedBehaviorSanitizer and leak
# checking, built with clang 14 into build-fuzz/ (tests/fuzz/fuzz.cmake).
#
# scripts/test.sh sources this before running ctest, with VANTLE_ROOT,
# VANTLE_BUILD and VANTLE_SCRATCH set; each target then runs for a few
# seconds from the committed seeds (tests/fuzz/corpus/<target>). Run on its own
# for a longer session, here ten minutes per target:
#   VANTLE_FUZZ_SECONDS=600 bash scripts/test.d/50-fuzz.sh
# which keeps the grown corpus in build-fuzz/corpus/. VANTLE_FUZZ_TARGETS
# (names separated by spaces, e.g. "animation tileset") picks some targets.
#
# A crash fails the run; its input is kept as build-fuzz/crashes/<target>-*.
# Copy it into tests/fuzz/regressions/<target>/ with the fix, and the normal
# test run replays it (fuzz_replay_<target>).

vantle_fuzz_loaders() (
    set -euo pipefail
    local root="${VANTLE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
    local out="$root/build-fuzz"
    local seconds="${VANTLE_FUZZ_SECONDS:-3}"
    local corpus="$out/corpus"
    [[ -n "${VANTLE_SCRATCH:-}" && -z "${VANTLE_FUZZ_SECONDS:-}" ]] && corpus="$VANTLE_SCRATCH/fuzz-corpus"

    local cc cxx
    cc=$(command -v clang-14 || command -v clang || true)
    cxx=$(command -v clang++-14 || command -v clang++ || true)
    if [[ -z "$cc" || -z "$cxx" ]]; then
        echo "fuzz: clang not found; the loaders were not fuzzed" >&2
        return 1
    fi
    # The same sanitizer settings as scripts/test.sh when run on its own.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    export ALSOFT_DRIVERS=null

    # -O1 keeps the sanitizers' reports readable and the runs quick.
    cmake -S "$root" -B "$out" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
        -DVANTLE_SANITIZE=ON -DVANTLE_FUZZ=ON >/dev/null
    cmake --build "$out" --target vantle_fuzzers

    local targets="${VANTLE_FUZZ_TARGETS:-}"
    if [[ -z "$targets" ]]; then
        targets=$(cd "$root/tests/fuzz" && ls ./*_fuzz.cpp | sed 's|^\./||; s|_fuzz\.cpp$||' | tr '\n' ' ')
    fi
    mkdir -p "$out/crashes" "$out/logs"
    local failed=""
    for target in $targets; do
        local seeds="$root/tests/fuzz/corpus/$target" log="$out/logs/$target.log"
        local extra=()
        [[ -f "$root/tests/fuzz/$target.dict" ]] && extra+=(-dict="$root/tests/fuzz/$target.dict")
        mkdir -p "$corpus/$target"
        # New inputs go to the first corpus directory only; the committed seeds
        # stay as they are. Standard output (the loaders' own messages) is
        # closed; libFuzzer reports on standard error.
        if "$out/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
                -max_len=32768 -close_fd_mask=1 -print_final_stats=1 "${extra[@]}" \
                -artifact_prefix="$out/crashes/$target-" \
                "$corpus/$target" "$seeds" >"$log" 2>&1; then
            echo "fuzz: $target: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs," \
                "$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1)"
        else
            tail -n 40 "$log" >&2
            echo "fuzz: $target failed; the input is kept in $out/crashes/" >&2
            failed="$failed $target"
        fi
    done
    if [[ -n "$failed" ]]; then
        echo "fuzz: failures in:$failed" >&2
        return 1
    fi
)

vantle_fuzz_loaders
unset -f vantle_fuzz_loaders
