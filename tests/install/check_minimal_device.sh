#!/usr/bin/env bash
# The README's minimal device, built against an installed SDK, installed into a fresh per-user
# plug-in folder and shown on an X screen: the installed run directory's window (drawn by
# velostra_screenshot under Xvfb) opens a layout joining RB0 to the device and runs a program
# that drives RB0 high; a capture of the whole screen must show the lit lamp.
# check_minimal_device.sh <prefix> <device source> <work dir> <screenshot tool> <gpasm> <data dir>
set -euo pipefail
prefix=$1 source=$2 work=$3 tool=$4 gpasm=$5 data=$6
rm -rf "$work"
mkdir -p "$work/data-home"
export XDG_DATA_HOME=$work/data-home
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
cmake --build "$work/build" >>"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
cmake --install "$work/build" >>"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

fail=0
plugins=$XDG_DATA_HOME/velostra/plugins
for f in minimal_led.so MinimalLED-Example-1.0.bmp; do
    [ -f "$plugins/$f" ] || { echo "FAIL: $plugins/$f not installed" >&2; fail=1; }
done
grep -q "VelostraPlugin_DIR:PATH=$prefix/lib/cmake/VelostraPlugin" "$work/build/CMakeCache.txt" ||
    { echo "FAIL: VelostraPlugin was not found in $prefix" >&2; fail=1; }

"$gpasm" -p p16f84 -q -o "$work/rb0_high.hex" "$data/rb0_high.asm"
# Without its debug file beside it, the window opens no source window over the layout.
rm -f "$work/rb0_high.cod" "$work/rb0_high.lst"
# The window runs for three seconds; the screen is captured in the middle of that.
set +e
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" "$2" "$3" "$4" "$5" & window=$!
    sleep 2
    import -window root "$6"
    wait $window' capture "$tool" "$prefix/lib/velostra" "$work/rb0_high.hex" \
    "$data/minimal_led.pel" "$work/window.png" "$work/screen.png" >"$work/run.log" 2>&1
status=$?
set -e
[ $status -eq 0 ] || { cat "$work/run.log"; echo "FAIL: the window exited with $status" >&2; fail=1; }
# The lit lamp is a solid 16 x 16 square of pure red (the device's glyph on the toolbar is a red
# disc): one connected area of exactly those pixels.
lamps=$(convert "$work/screen.png" -alpha off -fill black +opaque "rgb(255,0,0)" \
    -fill white -opaque "rgb(255,0,0)" -define connected-components:verbose=true \
    -connected-components 8 null: | grep -cE '^ +[0-9]+: 16x16\+[0-9]+\+[0-9]+ .* 256 srgb\(255,255,255\)$' || true)
[ "$lamps" -eq 1 ] || { echo "FAIL: $lamps lit 16 x 16 lamps on the screen, not 1" >&2; fail=1; }
echo "screen: $work/screen.png"
exit $fail
