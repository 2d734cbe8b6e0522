#!/usr/bin/env bash
# Checks an installed prefix: every file in its place, the bin/ links, no path into the build
# tree, and both programs' --version run from an unrelated folder.
# check_layout.sh <prefix> <build dir> <version>
set -euo pipefail
prefix=$1 build=$2 version=$3
fail=0
problem() { echo "FAIL: $*" >&2; fail=1; }

run=lib/velostra
app=org.velostra.Velostra
expected=(
    "$run/velostra" "$run/velostra-run" "$run/Help/EmuHelp.html" "$run/icons/move.bmp"
    "$run/plugins/unknown.bmp"
    "$run/Hex Files/led_chaser.hex" "$run/Layouts/led_chaser.pel"
    share/applications/$app.desktop share/metainfo/$app.metainfo.xml
    share/icons/hicolor/scalable/apps/$app.svg
    include/velostra/plugin_api.h share/velostra/sdk/plugin_api.cpp
    share/velostra/sdk/examples/minimal_plugin/CMakeLists.txt
    share/velostra/sdk/examples/minimal_plugin/minimal_led.cpp
    share/velostra/sdk/examples/minimal_plugin/MinimalLED-Example-1.0.bmp
    share/velostra/sdk/examples/plugin/CMakeLists.txt share/velostra/sdk/examples/plugin/led_bar.cpp
    share/velostra/sdk/examples/plugin/LEDBar8-Example-1.0.bmp
    lib/cmake/VelostraPlugin/VelostraPluginConfig.cmake
    lib/cmake/VelostraPlugin/VelostraPluginConfigVersion.cmake
)
for size in 16 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$app.png")
done
for device in led_yellow led_green switch_binary switch_spring seven_seg hex_switch \
    freq_display screen; do
    expected+=("$run/plugins/$device.so")
done
for id in YellowLED-QVX-1.0 GreenLED-QVX-1.0 BinarySwitch-QVX-1.0 SpringSwitch-QVX-1.0 \
    7-SegDisplay-QVX-1.0 HexSwitch-QVX-1.0 Freq-QVX-1.0 greenscreen-QVX-1.0; do
    expected+=("$run/plugins/$id.bmp")
done
for f in "${expected[@]}"; do
    [ -f "$prefix/$f" ] || problem "missing $f"
done
# Each example with its source and gpasm's debug file, for the Source window.
[ "$(ls "$prefix/$run/Hex Files")" = "$(cd "$build/Hex Files" && ls -- *.hex *.cod *.asm)" ] ||
    problem "Hex Files/ differs from the built examples"

# bin/ holds relative links to the real programs, so the prefix can be moved.
for program in velostra velostra-run; do
    link=$(readlink "$prefix/bin/$program" || true)
    [ "$link" = "../$run/$program" ] || problem "bin/$program links to '$link'"
done

# Nothing installed may lean on the build tree: no RPATH/RUNPATH in a binary, no build path in
# any other file (a debug binary may quote its generated sources' paths in assertion texts).
while IFS= read -r -d '' file; do
    if file -b "$file" | grep -q '^ELF'; then
        if readelf -d "$file" | grep -Eq 'R(UN)?PATH'; then
            problem "$file carries an RPATH: $(readelf -d "$file" | grep -E 'R(UN)?PATH')"
        fi
    elif grep -qF "$build" "$file"; then
        problem "$file names the build tree $build"
    fi
done < <(find "$prefix" -type f -print0)

# --version needs no display and works from any folder.
elsewhere=$(mktemp -d)
trap 'rm -rf "$elsewhere"' EXIT
for program in velostra velostra-run; do
    out=$(cd "$elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= \
        "$prefix/bin/$program" --version 2>&1) || problem "$program --version failed: $out"
    [ "$out" = "$program $version" ] || problem "$program --version printed '$out'"
done

# Without any display the window says so instead of aborting; the runner needs none.
set +e
out=$(cd "$elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$prefix/bin/velostra" 2>&1)
status=$?
set -e
[ $status -eq 1 ] || problem "velostra without a display exited with $status"
grep -q "^velostra: no display" <<<"$out" || problem "velostra without a display printed '$out'"

exit $fail
