#!/bin/sh
# The ABI of libvordant against its committed baseline (abidw's description of the library as
# released): abidiff finds no change. Then two incompatible changes planted in scratch builds of
# the library, a call removed and a field of a struct widened, each of which abidiff must fail.
# The library's debugging information is that of its entry points alone (cmake/library.cmake),
# so the description holds the header's types and no more.
# Usage: abi_test.sh LIBRARY BASELINE SOURCE_DIR OBJECT_LIST CXX
#        abi_test.sh --write LIBRARY BASELINE SOURCE_DIR   (rewrites the baseline)
set -eu
if [ "$1" = --write ]; then
  abidw --headers-dir "$4/include" --drop-private-types --no-corpus-path --no-comp-dir-path \
    --no-show-locs --type-id-style hash "$2" > "$3"
  exit 0
fi
lib=$1 baseline=$2 src=$3 objects=$4 cxx=$5
compare() {
  abidiff "$baseline" "$1"
}
compare "$lib" || { echo "libvordant's ABI differs from $baseline (make abi-baseline rewrites it for an intended change)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vordant-abi-XXXXXX")
trap 'rm -rf "$work"' EXIT
api_objects=$(grep '/src/api/' "$objects")
core_objects=$(grep -v '/src/api/' "$objects")
link() {  # link OUT VERSION_SCRIPT API_OBJECTS...
  out=$1 script=$2
  shift 2
  # shellcheck disable=SC2086
  "$cxx" -shared -o "$out" -Wl,-soname,libvordant.so.1 -Wl,--version-script="$script" "$@" $core_objects
}
planted() {  # planted WHAT LIBRARY: abidiff must call it incompatible
  s=0
  compare "$2" > "$work/report" 2>&1 || s=$?
  if [ $((s & 12)) -eq 0 ]; then
    echo "abidiff passed a library with $1 (status $s):"
    cat "$work/report"
    exit 1
  fi
  echo "abidiff fails a library with $1 (status $s)"
}

# A call removed: vordant_delete_index no longer exported.
printf '{ global: vordant_*; local: vordant_delete_index; *; };\n' > "$work/removed.map"
# shellcheck disable=SC2086
link "$work/removed.so" "$work/removed.map" $api_objects
planted "vordant_delete_index removed" "$work/removed.so"

# A field widened: vordant_entry's index as 64 bits, which moves every field after it.
mkdir "$work/include"
sed 's/^    int32_t index; /    int64_t index; /' "$src/include/vordant.h" > "$work/include/vordant.h"
! cmp -s "$work/include/vordant.h" "$src/include/vordant.h" || { echo "the planted change no longer applies"; exit 1; }
for unit in vordant calls; do
  "$cxx" -std=c++20 -g -O1 -fPIC -fvisibility=hidden -DVORDANT_BUILDING -I"$work/include" -I"$src/src" \
    -c "$src/src/api/$unit.cpp" -o "$work/$unit.o" &
done
wait
link "$work/widened.so" "$src/src/api/vordant.map" "$work/vordant.o" "$work/calls.o"
planted "a field of vordant_entry widened" "$work/widened.so"
