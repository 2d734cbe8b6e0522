#!/usr/bin/env bash
# Builds the out-of-tree example plug-in against an installed SDK and installs it into a fresh
# per-user data folder: build_example_plugin.sh <prefix> <example source> <work dir> <data home>
set -euo pipefail
prefix=$1 source=$2 work=$3 data_home=$4
rm -rf "$work" "$data_home"
mkdir -p "$data_home"
export XDG_DATA_HOME=$data_home
# A clean environment for the plug-in's own project: only the installed prefix is searched.
cmake -S "$source" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" >"$work.log" 2>&1 || { cat "$work.log"; exit 1; }
cmake --build "$work" >>"$work.log" 2>&1 || { cat "$work.log"; exit 1; }
cmake --install "$work" >>"$work.log" 2>&1 || { cat "$work.log"; exit 1; }

plugins=$data_home/velostra/plugins
fail=0
for f in led_bar.so LEDBar8-Example-1.0.bmp; do
    [ -f "$plugins/$f" ] || { echo "FAIL: $plugins/$f not installed" >&2; fail=1; }
done
# Only the two entry points are exported; libstdc++ is linked dynamically.
exports=$(nm -D --defined-only "$plugins/led_bar.so" | awk '$2 == "T" { print $3 }' | sort | tr '\n' ' ')
[ "$exports" = "_CreatePluginObject _GetPluginInfo " ] ||
    { echo "FAIL: exported functions: $exports" >&2; fail=1; }
readelf -d "$plugins/led_bar.so" | grep -q 'NEEDED.*libstdc++' ||
    { echo "FAIL: libstdc++ is not linked dynamically" >&2; fail=1; }
# The SDK came from the prefix, not from the source tree.
grep -q "VelostraPlugin_DIR:PATH=$prefix/lib/cmake/VelostraPlugin" "$work/CMakeCache.txt" ||
    { echo "FAIL: VelostraPlugin was not found in $prefix" >&2; fail=1; }
exit $fail
