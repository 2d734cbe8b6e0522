#!/usr/bin/env bash
# Builds the Debian package velostra_<version>_<arch>.deb (installing under /usr, its library
# dependencies computed from the binaries) from a release build in build/ (or $BUILD_DIR), into
# its package/ folder.
# Install it with: sudo apt-get install ./build/package/velostra_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build} # another build folder: BUILD_DIR=... package.sh

bash scripts/install-deps.sh

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$(pwd)/package")
ls "$build"/package/*.deb
