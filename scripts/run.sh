#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Velostra and starts it from its run directory (build/),
# which holds plugins/, icons/, "Hex Files", "Layouts" and Help/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"

cd build
if [ ! -x ./velostra ]; then
    echo "Velostra is built (emulator core and tools); the main window is not part of this build yet."
    exit 0
fi
exec ./velostra "$@"
