#!/usr/bin/env bash
# Renders the application icon's PNG sizes from the SVG (needs rsvg-convert, Debian librsvg2-bin).
# The PNGs are committed, so a build does not need this.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" -o "org.velostra.Velostra-$size.png" org.velostra.Velostra.svg
done
