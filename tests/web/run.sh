#!/bin/sh
# run.sh BAKE_EXE WORK_DIR TEST_FILE: one Node test of this folder against
# the bake command BAKE_EXE. The npm packages are installed from the lock
# file into WORK_DIR (again only when the lock changes; --prefer-offline
# takes them from npm's cache when it has them).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exe=$1 work=$2 file=$3
mkdir -p "$work"
if ! cmp -s "$here/package-lock.json" "$work/installed-lock.json"; then
  cp "$here/package.json" "$here/package-lock.json" "$work/"
  (cd "$work" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
  cp "$here/package-lock.json" "$work/installed-lock.json"
fi
cd "$here"
NODE_PATH="$work/node_modules" BAKE_EXE="$exe" exec node --test "$file"
