#!/bin/sh
# Both MS-DOS builds keep at least 4 KB free in each of their segments; and the check that says so
# fails on programs that keep less, made here with the two symbols it reads.
# Usage: dos_room_test.sh SOURCE_DIR DOS_BUILD_DIR
set -u
tools=$1/tools
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

"$tools/dos_room" --least 4096 "VORDANT.EXE=$2/vordant" "fault build=$2/vordant_faults" || failed=1

# A program whose segments end at CODE and DATA; the check must say STATUS.
planted() {
  printf '.globl __code_end, __data_end\n.set __code_end, %s\n.set __data_end, %s\n' "$1" "$2" > "$dir/p.s"
  as --32 -o "$dir/p.o" "$dir/p.s" || { failed=1; return; }
  "$tools/dos_room" --least 4096 "planted=$dir/p.o" > "$dir/out" 2>&1
  got=$?
  if [ "$got" -ne "$3" ]; then
    echo "code end $1, data end $2: status $got, expected $3"; cat "$dir/out"; failed=1
  fi
}
planted 0xC000 0x4000 0   # 16 KB and 48 KB free
planted 0xF000 0xF000 0   # 4 KB free in each: just enough
planted 0xF001 0x4000 1   # the code has 4095 bytes free
planted 0xC000 0xF001 1   # the data, heap and stack have 4095 bytes free
planted 0xFFFF 0xFFFF 1

[ "$failed" -eq 0 ] && echo "dos room: every segment of both builds has 4 KB free"
exit $failed
