#!/bin/sh
# Installs the module from build folder $1 into $2/prefix, checks what was
# installed, then builds the consumer program against that copy twice,
# through CMake and through pkg-config, and a C program through pkg-config,
# and runs them on font $3.
set -eu
build=$1
work=$2
font=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
prefix=$work/prefix

# The public header alone, under the module's own folder.
test -f "$prefix/include/textrender/font.h"
test "$(find "$prefix/include" -type f | wc -l)" -eq 1

# Global symbols: the public calls, and what the standard library's
# templates instantiate on standard types; nothing else.
lib=$(find "$prefix" -name 'libtextrender.a' -o -name 'libtextrender.so' | head -n 1)
case $lib in
  *.so) symbols=$(nm -D --defined-only "$lib") ;;
  *) symbols=$(nm -g --defined-only "$lib") ;;
esac
stray=$(echo "$symbols" | awk 'NF == 3 { print $3 }' |
  grep -Ev '^(font_|_ZNSt|_ZNKSt|_ZSt|_ZTISt|_ZTSSt|_ZTVSt)' || true)
if [ -n "$stray" ]; then
  echo "symbols outside the public API in $lib:" >&2
  echo "$stray" >&2
  exit 1
fi
echo "$symbols" | grep -q ' font_init$'

cmake -S "$here" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/build" >/dev/null
"$work/build/consumer" "$font"

pc=$(dirname "$(find "$prefix" -name textrender.pc)")
export PKG_CONFIG_PATH="$pc"
# shellcheck disable=SC2046
c++ -o "$work/consumer-pc" "$here/main.cpp" $(pkg-config --cflags --libs textrender)
LD_LIBRARY_PATH=$(dirname "$lib") "$work/consumer-pc" "$font"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/from-c" "$here/from_c.c" $(pkg-config --cflags --libs textrender)
LD_LIBRARY_PATH=$(dirname "$lib") "$work/from-c" "$font"
