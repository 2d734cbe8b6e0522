#!/usr/bin/env bash
# The README's minimal device is the example's text, word for word: its source and its
# CMakeLists.txt as quoted in the README equal the files in examples/minimal_plugin.
# check_readme_device.sh <README.md> <examples/minimal_plugin>
set -euo pipefail
readme=$1 example=$2
fail=0
# The first fenced block after the line naming the file, without the list's indentation.
quoted() {
    awk -v name="$1" '
        index($0, "(`" name "`)") { armed = 1; next }
        armed && !inside && $0 ~ /^ *```[a-z]+$/ { inside = 1; indent = index($0, "`") - 1; next }
        inside && $0 ~ /^ *```$/ { exit }
        inside { print substr($0, indent + 1) }
    ' "$readme"
}
for file in minimal_led.cpp CMakeLists.txt; do
    if ! diff -u "$example/$file" <(quoted "examples/minimal_plugin/$file") >&2; then
        echo "FAIL: the README's $file differs from examples/minimal_plugin/$file" >&2
        fail=1
    fi
done
exit $fail
