#!/bin/sh
# libvordant as a program that builds on it meets it: installed below a scratch DESTDIR, found
# by pkg-config there, and a C program built against the installed header and library, shared
# and then static, lists the example and updates a copy to the same bytes as the command line.
# Usage: install_test.sh BUILD_DIR VORDANT SOURCE_DIR CC
set -eu
build=$1 vordant=$2 src=$3 cc=$4
stage=$(mktemp -d "${TMPDIR:-/tmp}/vordant-install-XXXXXX")
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage/root" cmake --install "$build" --prefix /usr --component library >/dev/null
pcdir=$(dirname "$(find "$stage/root" -name vordant.pc)")
export PKG_CONFIG_SYSROOT_DIR="$stage/root" PKG_CONFIG_PATH="$pcdir" PKG_CONFIG_LIBDIR="$pcdir"
flags=$(pkg-config --cflags --libs vordant)
echo "pkg-config --cflags --libs vordant: $flags"
libdir=$(dirname "$pcdir")
test -f "$libdir/libvordant.so.1" -a -f "$libdir/libvordant.a" -a -f "$stage/root/usr/include/vordant.h"
# shellcheck disable=SC2086
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror "$src/tests/api/installed.c" $flags -o "$stage/shared"
# shellcheck disable=SC2086
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror $(pkg-config --static --cflags vordant) \
  "$src/tests/api/installed.c" "$libdir/libvordant.a" $(pkg-config --static --libs-only-l vordant | sed 's/-lvordant//') \
  -o "$stage/static"

cd "$stage"
cp "$src/examples/TABULON.SET" .
"$vordant" --list TABULON.SET | awk 'NR > 2 && $1 ~ /^[0-9]+\*?$/ { sub(/\*/, "", $1); print $1, $2, $3 }' > want.txt
cp TABULON.SET CLI.SET
"$vordant" CLI.SET /2.01 > /dev/null
for kind in shared static; do
  cp TABULON.SET "$kind.SET"
  LD_LIBRARY_PATH="$libdir" "./$kind" TABULON.SET "$kind.SET" > "$kind.txt"
  awk '{ print $1, $2, $3 }' "$kind.txt" | cmp - want.txt
  cmp "$kind.SET" CLI.SET
  echo "$kind: the listing and the update's bytes are the command line's"
done
