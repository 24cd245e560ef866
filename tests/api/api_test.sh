#!/bin/sh
# The C test of libvordant (api_test.c) in a scratch directory, then the command line on the same
# steps in another: the set files and the lines of standard error of both are the same bytes.
# Usage: api_test.sh VORDANT API_TEST EXAMPLES_DIR
set -eu
vordant=$1
api_test=$2
examples=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vordant-api-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/api" "$work/cli" "$work/api/x"
cp "$examples/TABULON.SET" "$work/api/"
cp "$examples/TABULON.SET" "$work/cli/"
cd "$work/api"
# The handles of set files in memory keep them below TMPDIR, and leave nothing there once closed.
mkdir "$work/tmp"
TMPDIR="$work/tmp" "$api_test"
left=$(ls -A "$work/tmp")
[ -z "$left" ] || { echo "left below TMPDIR: $left"; exit 1; }

same() {
  cmp "$1" "$2" || { echo "the library and the command line differ: $1 $2"; diff "$1" "$2" | head -20; exit 1; }
}
# Runs the command line, which is to end in `status`, keeping its standard error in cli.err.
cli() {
  want=$1
  shift
  s=0
  "$vordant" "$@" 2>cli.err >/dev/null || s=$?
  [ "$s" = "$want" ] || { echo "vordant $*: status $s, not $want"; cat cli.err; exit 1; }
}

cd "$work/cli"
cli 1 --list MISSING.SET && same cli.err ../api/api-missing.err
cp TABULON.SET U.SET
cli 0 U.SET /2.2 && same U.SET ../api/api-update22.set
cli 0 U.SET /2.01 && same U.SET ../api/api-update201.set
cli 255 U.SET /D && same U.SET ../api/api-removed.set

cp TABULON.SET LIB.SET
cp -p -r ../api/x x
cli 1 --extract LIB.SET NOPE a.b && same cli.err ../api/api-extract-wrong.err
cli 0 --delete LIB.SET MOUSE
cli 1 --delete LIB.SET MOUSE && same cli.err ../api/api-delete-missing.err
cli 1 --delete LIB.SET NOPE a.b && same cli.err ../api/api-delete-wrong.err
cli 0 --delete --entries LIB.SET 0
cli 1 --delete --entries LIB.SET 818 && same cli.err ../api/api-delete-index.err
cli 0 --add LIB.SET x/MOUSE.DRV x/SCREEN.DRV
printf abc > SHORT.DRV
cli 1 --add LIB.SET SHORT.DRV && same cli.err ../api/api-add-short.err
same LIB.SET ../api/LIB.SET
cli 0 --add NEW.SET x/MOUSE.DRV x/SCREEN.DRV && same NEW.SET ../api/NEW.SET
echo "the library and the command line made the same bytes"
