#!/bin/sh
# examples/vordant_ctypes.py on the example: its listing names every entry, and the copy it
# updates holds the bytes that the command line's update makes.
# Usage: python_test.sh LIBRARY VORDANT SOURCE_DIR
set -eu
lib=$1 vordant=$2 src=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vordant-python-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$src/examples/TABULON.SET" .
VORDANT_LIBRARY="$lib" python3 "$src/examples/vordant_ctypes.py" TABULON.SET COPY.SET 2.2 > listing.txt
cat listing.txt
"$vordant" --list TABULON.SET | awk 'NR > 2 && $1 ~ /^[0-9]+\*?$/ { print $2 }' > want.txt
awk 'NF > 3 { print $2 }' listing.txt | cmp - want.txt
grep -qx 'COPY.SET: updated' listing.txt
cp TABULON.SET CLI.SET
"$vordant" CLI.SET /2.2 > /dev/null
cmp COPY.SET CLI.SET
