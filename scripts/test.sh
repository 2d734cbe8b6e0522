#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Velostra twice (release, and with ASan + UBSan), runs every
# test through ctest in both builds, then fuzzes each input surface for 20 s. Any failure,
# sanitizer report or fuzz finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# The CPU core stays free of Qt.
if grep -rn '#include <Q' emu/; then
    echo "emu/ must not include Qt headers" >&2
    exit 1
fi

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# A short benchmark run proves the benchmark builds and runs; the figure is read by people.
if [ -x build/bench/emu_bench ]; then
    build/bench/emu_bench --benchmark_min_time=0.2
fi
if [ -x build/bench/circuit_bench ]; then
    QT_QPA_PLATFORM=offscreen build/bench/circuit_bench --benchmark_min_time=0.2
fi

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELOSTRA_SANITIZE=ON \
    -DVELOSTRA_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# A short fuzz run of every parser and the core: a crash or sanitizer report fails the script.
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
bash scripts/fuzz.sh 20
