#!/usr/bin/env bash
# Builds the Debian package from a build tree with cpack and checks its control fields and file
# list: check_package.sh <build dir> <output dir> <version>
set -euo pipefail
build=$1 out=$2 version=$3
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
arch=$(dpkg --print-architecture)
deb=$out/velostra_${version}_${arch}.deb
[ -f "$deb" ] || { echo "FAIL: no $deb; made: $(ls "$out")" >&2; exit 1; }

fail=0
problem() { echo "FAIL: $*" >&2; fail=1; }
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velostra ] || problem "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || problem "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || problem "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || problem "no Maintainer"
[ -n "$(field Description)" ] || problem "no Description"
depends=$(field Depends)
# From shlibdeps: the Qt and C++ runtime libraries the binaries link; fonts by hand.
depends_names=$(sed -e 's/ *([^)]*)//g' -e 's/, */\n/g' <<<"$depends")
for package in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6 fonts-dejavu-core; do
    grep -qxF "$package" <<<"$depends_names" || problem "Depends lacks $package: $depends"
done
dpkg-deb -I "$deb" >/dev/null || problem "dpkg-deb -I failed"

files=$(dpkg-deb -c "$deb" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }')
for f in ./usr/bin/velostra ./usr/bin/velostra-run ./usr/lib/velostra/velostra \
    ./usr/lib/velostra/velostra-run ./usr/lib/velostra/plugins/led_yellow.so \
    ./usr/lib/velostra/plugins/unknown.bmp ./usr/lib/velostra/icons/move.bmp \
    "./usr/lib/velostra/Hex Files/led_chaser.hex" ./usr/lib/velostra/Layouts/led_chaser.pel \
    ./usr/lib/velostra/Help/EmuHelp.html \
    ./usr/share/applications/org.velostra.Velostra.desktop \
    ./usr/share/metainfo/org.velostra.Velostra.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/org.velostra.Velostra.svg \
    ./usr/share/icons/hicolor/48x48/apps/org.velostra.Velostra.png \
    ./usr/include/velostra/plugin_api.h \
    ./usr/share/velostra/sdk/examples/minimal_plugin/minimal_led.cpp \
    ./usr/lib/cmake/VelostraPlugin/VelostraPluginConfig.cmake; do
    grep -qxF -- "$f" <<<"$files" || grep -qF -- "$f -> " <<<"$files" || problem "package lacks $f"
done
grep -qxF -- "./usr/bin/velostra -> ../lib/velostra/velostra" <<<"$files" ||
    problem "usr/bin/velostra is not a link to ../lib/velostra/velostra"
# Everything lies under /usr.
outside=$(grep -v '^\./usr/' <<<"$files" | grep -vx '\./' || true)
[ -z "$outside" ] || problem "files outside /usr: $outside"
exit $fail
