#!/usr/bin/env bash
# The layout MIME type installs into a MIME database: *.pel files and files that begin like a
# layout are application/x-velostra-layout, and the desktop entry offers Velostra for them.
set -euo pipefail
xml=$1
desktop=$2
db=$(mktemp -d)
trap 'rm -rf "$db"' EXIT
mkdir -p "$db/packages"
cp "$xml" "$db/packages/org.velostra.Velostra.xml"
update-mime-database "$db"
grep -qx 'application/x-velostra-layout:\*\.pel' "$db/globs" || {
    echo "no *.pel glob in the database" >&2
    exit 1
}
grep -q 'application/x-velostra-layout' "$db/magic" || {
    echo "no magic for layout files" >&2
    exit 1
}
grep -q '^MimeType=.*application/x-velostra-layout;' "$desktop" || {
    echo "the desktop entry does not take layout files" >&2
    exit 1
}
grep -q '^Exec=velostra %F$' "$desktop" || {
    echo "the desktop entry does not pass files" >&2
    exit 1
}
echo "MIME type and desktop entry fit"
