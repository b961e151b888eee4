#!/bin/sh
# Installs the module from build folder $1 into $2/prefix, takes the C
# example that follows the "drawing-example" marker in README.md ($4),
# builds it against that copy and runs it on font $3: it must write a grey
# picture with lit text.
set -eu
build=$1
work=$2
font=$3
readme=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
# The fenced block right after the marker line, without its fences.
awk '/<!-- drawing-example -->/ { found = 1; next }
     found && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$readme" > "$work/example.c"
test -s "$work/example.c"
cmake -S "$here" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
      -DEXAMPLE_SOURCE="$work/example.c" >/dev/null
cmake --build "$work/build" >/dev/null
"$work/build/drawing_example" "$font" "$work/text.pgm"
# A binary PGM ("P5 W H 255", then W x H bytes) with lit text: the header
# is ASCII, so every byte above 200 is a pixel.
head -c 2 "$work/text.pgm" | grep -q P5
lit=$(od -An -v -tu1 "$work/text.pgm" | tr -s ' ' '\n' | awk '$1 > 200' | wc -l)
echo "lit pixels: $lit"
test "$lit" -gt 500
