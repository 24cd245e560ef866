#!/bin/sh
# No file of src/ includes a header of a layer above its own (tools/layers, by src/layers.txt); and
# the check that says so fails on includes planted in a small tree under the same rules.
# Usage: layers_test.sh SOURCE_DIR
set -u
top=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

"$top/tools/layers" "$top" || failed=1

# A tree of one FILE holding LINE, under the rules of src/layers.txt and an allowed list of
# ALLOWED (or none); the check must end with STATUS, and name the file when it fails.
planted() {
  status=$1 file=$2 line=$3 allowed=${4:-}
  rm -rf "$dir/src" && mkdir -p "$dir/src/$(dirname "${file#src/}")"
  if [ -n "${rules:-}" ]; then printf '%s\n' "$rules" > "$dir/src/layers.txt"; else cp "$top/src/layers.txt" "$dir/src/"; fi
  printf '# none\n%s\n' "$allowed" > "$dir/src/layers_allowed.txt"
  printf '// A planted file.\n%s\n' "$line" > "$dir/$file"
  "$top/tools/layers" "$dir" > "$dir/out" 2>&1
  got=$?
  if [ "$got" -ne "$status" ] || { [ "$status" -ne 0 ] && ! grep -q "${named:-$file}" "$dir/out"; }; then
    echo "$file with '$line': status $got, expected $status"; cat "$dir/out"; failed=1
  fi
}
planted 0 src/front/a.cpp '#include "rewrite/edit.h"'
planted 0 src/front/a.cpp '#include "text/line.h"'
planted 0 src/setfile/a.h '#include "images/families.h"'
planted 0 src/host/a.cpp '#include <sys/stat.h>'
planted 0 src/host/a.cpp '#include "base/paths.h"'
planted 0 src/base/a.h '#include "base/utf8.h"'
planted 1 src/host/a.cpp '#include "front/runs.h"'
planted 1 src/base/a.cpp '#include "host/file.h"'
planted 1 src/images/a.cpp '#include "text/tables.h"'
planted 1 src/setfile/a.cpp '#include "rewrite/edit.h"'
planted 1 src/text/a.cpp '#include "setfile/plan.h"'   # beside: the words know no set file
planted 1 src/setfile/a.h '  #  include <rewrite/edit.h>'
planted 1 src/widgets/a.h '#include "base/ascii.h"'    # a folder that is no layer
planted 0 src/setfile/a.cpp '#include "text/print.h"' 'src/setfile/a.cpp text/print.h'
planted 1 src/setfile/a.cpp '#include "text/line.h"' 'src/setfile/a.cpp text/print.h'
planted 1 src/setfile/a.cpp '#include "setfile/plan.h"' 'src/setfile/a.cpp text/print.h'  # a line no longer needed
planted 1 src/host/a.cpp '#include "../front/runs.h"'     # a path that climbs out of its folder
planted 1 src/host/a.cpp '#include "../setfile/set_file.h"'
# Rules that let a layer include one above it are refused, whatever the files include.
rules='base
host base front
front host base'
named=src/layers.txt
planted 1 src/host/a.cpp '#include "front/runs.h"'
rules='base
host base'
named=
planted 0 src/host/a.cpp '#include "base/ascii.h"'
rules=

[ "$failed" -eq 0 ] && echo "layers: every include goes down the layers of src/layers.txt"
exit $failed
