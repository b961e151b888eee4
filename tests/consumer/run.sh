#!/bin/sh
# Installs the module from build folder $1 into $2/prefix, then configures,
# builds and runs the consumer project against that copy.
set -eu
build=$1
work=$2
font=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
# The public header alone, under the module's own folder.
test -f "$work/prefix/include/textrender/font.h"
test "$(find "$work/prefix/include" -type f | wc -l)" -eq 1
cmake -S "$here" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/build" >/dev/null
"$work/build/consumer" "$font"
