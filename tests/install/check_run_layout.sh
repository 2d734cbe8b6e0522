#!/usr/bin/env bash
# The installed velostra-run with the user's LED bar plug-in: the LED chaser on a layout that
# joins RB0-RB7 to the bar passes its scenario, and the layout snapshot shows the bar's second
# LED lit and its neighbours dark. No display is needed, and a display that is gone does no harm.
# check_run_layout.sh <prefix> <data home> <test data dir> <work dir>
set -euo pipefail
prefix=$1 data_home=$2 data=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work"
set +e
XDG_DATA_HOME=$data_home env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$prefix/bin/velostra-run" "$prefix/lib/velostra/Hex Files/led_chaser.hex" \
    --layout "$data/led_bar.pel" --scenario "$data/led_bar.yaml" --snapshot snapshot.png \
    >out.txt 2>err.txt
status=$?
set -e
cat out.txt err.txt
fail=0
[ $status -eq 0 ] || { echo "FAIL: velostra-run exited with $status" >&2; fail=1; }
[ ! -s err.txt ] || { echo "FAIL: velostra-run reported problems" >&2; fail=1; }
grep -q '^PASS ' out.txt || { echo "FAIL: the scenario did not pass" >&2; fail=1; }
# The bar sits at (240, 165) in the layout, (237, 150) in the image; LED k's centre is 15 k
# pixels right of the first one's.
pixel() { convert snapshot.png -format "%[pixel:p{$1,$2}]" info:; }
for check in "245 srgb(90,10,5)" "260 srgb(255,40,30)" "275 srgb(90,10,5)"; do
    read -r x expected <<<"$check"
    got=$(pixel "$x" 162)
    [ "$got" = "$expected" ] || { echo "FAIL: snapshot pixel ($x, 162) is $got, not $expected" >&2; fail=1; }
done

# A display that is named but gone (a stale DISPLAY in an ssh session, a stopped Xvfb) changes
# nothing: the runner draws off screen, the same snapshot.
gone=99
while [ -e "/tmp/.X11-unix/X$gone" ] || [ -e "/tmp/.X$gone-lock" ]; do gone=$((gone + 1)); done
set +e
XDG_DATA_HOME=$data_home DISPLAY=:$gone env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$prefix/bin/velostra-run" "$prefix/lib/velostra/Hex Files/led_chaser.hex" \
    --layout "$data/led_bar.pel" --scenario "$data/led_bar.yaml" --snapshot gone.png \
    >gone-out.txt 2>gone-err.txt
status=$?
set -e
cat gone-out.txt gone-err.txt
[ $status -eq 0 ] || { echo "FAIL: with DISPLAY=:$gone velostra-run exited with $status" >&2; fail=1; }
cmp -s snapshot.png gone.png || { echo "FAIL: with DISPLAY=:$gone the snapshot differs" >&2; fail=1; }
exit $fail
