#!/usr/bin/env bash
# Regenerates the README's screenshots: docs/screenshot.png, the LED chaser example running on its
# layout in the main window, and docs/source.png and docs/watch.png, the Source and Watch windows
# of the seven-segment counter, drawn under Xvfb from a release build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build} # another build folder: BUILD_DIR=... screenshot.sh

bash scripts/install-deps.sh

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)" --target velostra_screenshot velostra_glyphs velostra_examples \
    velostra_example_layouts velostra_help led_yellow led_green switch_binary switch_spring \
    seven_seg hex_switch freq_display screen

mkdir -p docs
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/packaging/screenshot/velostra_screenshot" "$build" \
    "Hex Files/led_chaser.hex" "Layouts/led_chaser.pel" "$(pwd)/docs/screenshot.png"
echo "docs/screenshot.png"
# The Source and Watch windows with the button counter paused after its run.
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/packaging/screenshot/velostra_screenshot" "$build" \
    "Hex Files/seven_seg_counter.hex" "Layouts/seven_seg_counter.pel" "$(pwd)/docs/run.png" \
    --source="$(pwd)/docs/source.png" --watch="$(pwd)/docs/watch.png"
rm -f docs/run.png
echo "docs/source.png docs/watch.png"
