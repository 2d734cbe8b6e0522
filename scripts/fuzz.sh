#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ (clang, ASan + UBSan) in build-fuzz/ and runs each for
# SECONDS (default 60), one after another, printing its executions. A crash, leak, timeout or
# broken invariant fails the script and names the reproducer; replay it with
#   build-fuzz/fuzz/fuzz_<target> <reproducer>
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: hex layout disassembler core
# scenario run_arguments cod; default all)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
build="${VELOSTRA_FUZZ_BUILD:-build-fuzz}"

mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOSTRA_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++ >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    exit 1
}
cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1 || {
    grep -E "error|FAILED" -A5 "$build/build.log" >&2 || cat "$build/build.log" >&2
    exit 1
}

# Seeds: the test fixtures and examples; the HEX examples are assembled here when gpasm is
# present.
seeds_hex=("$build/seeds/hex" tests/data/hex tests/data/window)
mkdir -p "$build/seeds/hex"
if command -v gpasm >/dev/null 2>&1; then
    for asm in examples/*.asm tests/program/asm/*.asm; do
        name=$(basename "$asm" .asm)
        gpasm -p p16f84 -q -o "$build/seeds/hex/$name.hex" "$asm" >/dev/null 2>&1 || true
    done
    rm -f "$build/seeds/hex"/*.cod "$build/seeds/hex"/*.lst
fi

seeds_for() {
    case "$1" in
    hex) echo "${seeds_hex[@]}" ;;
    layout) echo tests/data/layouts examples/layouts ;;
    disassembler) echo fuzz/corpus/disassembler ;;
    core) echo fuzz/corpus/core ;;
    scenario) echo examples/scenarios ;;
    *) [ -d "fuzz/corpus/$1" ] && echo "fuzz/corpus/$1" ;;
    esac
}
max_len_for() {
    case "$1" in
    disassembler) echo 64 ;;
    core) echo 4096 ;;
    run_arguments) echo 1024 ;;
    scenario) echo 2048 ;;
    *) echo 8192 ;;
    esac
}

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for exe in "$build"/fuzz/fuzz_*; do
        [ -x "$exe" ] && targets+=("${exe##*/fuzz_}")
    done
fi

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=0
for target in "${targets[@]}"; do
    exe="$build/fuzz/fuzz_$target"
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target/"
    log="$build/fuzz_$target.log"
    mkdir -p "$corpus" "$artifacts"
    dict=()
    [ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
    # shellcheck disable=SC2046
    if "$exe" "$corpus" $(seeds_for "$target") "${dict[@]}" -max_total_time="$seconds" \
        -max_len="$(max_len_for "$target")" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts" -print_final_stats=1 >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
        echo "fuzz_$target: ${runs:-?} executions in ${seconds} s, no report"
    else
        failed=1
        echo "fuzz_$target: FAILED (log: $log)" >&2
        grep -E "ERROR|invariant broken|runtime error|SUMMARY" "$log" | head -5 >&2 || true
        grep -E "Test unit written to|artifact_prefix" "$log" >&2 || true
    fi
done
exit "$failed"
