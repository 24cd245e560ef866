#!/usr/bin/env bash
# Under Wine: links of the host's file system, which a Windows program sees as plain files, not
# as reparse points. A temporary name or the lock file's name planted as such a link (or as a FIFO)
# is refused and left as it is, with what it names; a set file reached through one is replaced
# beside its target, the link kept.
# Usage: host_links.sh WINE PROGRAM EXAMPLES_DIR (VORDANT_TEST_PROGRAM, when set, names the program)
set -u
wine=$1
program=${VORDANT_TEST_PROGRAM:-$2}
program=${program#Z:}
examples=$3
T='__temp__._$_'
L='__temp__._$L'
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL $1: $2"
  failures=$((failures + 1))
}

# Runs the program in directory $1 with the rest as its arguments; sets status and out.
run() {
  local dir=$1
  shift
  (cd "$dir" && exec "$wine" "$program" "$@" </dev/null >"$work/out" 2>/dev/null)
  status=$?
  out=$(tr -d '\r' <"$work/out")
}

# The old set file (an older QUILDOR) and what the update makes of it, made in a plain directory.
mkdir "$work/reference"
cp "$examples/TABULON.SET" "$work/reference/MAIN.SET"
old=$work/old.set
cp "$examples/TABULON.SET" "$old"
run "$work/reference" MAIN.SET /2.0
[ "$status" = 0 ] || fail reference "the update of a plain set file gave status $status"
new=$work/reference/MAIN.SET

# A fresh directory with the set file and a file elsewhere that must stay as it is.
arrange() {
  case_dir=$work/$1
  mkdir -p "$case_dir/sets" "$case_dir/other"
  cp "$old" "$case_dir/sets/MAIN.SET"
  printf keep >"$case_dir/other/keep.txt"
}

refused() {
  local name=$1 target=$2
  shift 2
  [ "$status" = 1 ] || fail "$name" "status $status, not 1"
  case $* in
  */V*) [[ $out == *"ERROR: Can not open file: $T."* ]] || fail "$name" "no error 2 for the temporary file: $out" ;;
  esac
  cmp -s "$case_dir/sets/MAIN.SET" "$old" || fail "$name" "the set file changed"
  [ "$(readlink "$case_dir/sets/$T")" = "$target" ] || fail "$name" "the planted link is gone or changed"
  [ "$(cat "$case_dir/other/keep.txt")" = keep ] || fail "$name" "the file the link names changed"
  [ "$(ls "$case_dir/other")" = keep.txt ] || fail "$name" "a file was made where the link points"
}

for args in "/2.0 /V" "/D"; do
  arrange "link$RANDOM"
  ln -s ../other/keep.txt "$case_dir/sets/$T"
  # shellcheck disable=SC2086
  run "$case_dir/sets" MAIN.SET $args
  refused "temporary link ($args)" ../other/keep.txt $args

  arrange "dangling$RANDOM"
  ln -s ../other/new.txt "$case_dir/sets/$T"
  # shellcheck disable=SC2086
  run "$case_dir/sets" MAIN.SET $args
  refused "dangling temporary link ($args)" ../other/new.txt $args
done

# The lock file's name: a link elsewhere, a dangling link and a FIFO are no lock file. The run
# fails, naming the lock file, and leaves each as it was.
lock_refused() {
  local name=$1
  [ "$status" = 1 ] || fail "$name" "status $status, not 1"
  [[ $out == *"ERROR: Can not open file: $L."* ]] || fail "$name" "no error 2 for the lock file: $out"
  cmp -s "$case_dir/sets/MAIN.SET" "$old" || fail "$name" "the set file changed"
  [ "$(cat "$case_dir/other/keep.txt")" = keep ] || fail "$name" "the file the link names changed"
  [ "$(ls "$case_dir/other")" = keep.txt ] || fail "$name" "a file was made where the link points"
  [ "$(ls "$case_dir/sets" | tr '\n' ' ')" = "MAIN.SET $L " ] || fail "$name" "files left or gone beside the set file"
}

arrange "locklink"
ln -s ../other/keep.txt "$case_dir/sets/$L"
run "$case_dir/sets" MAIN.SET /2.0 /V
lock_refused "lock file link"
[ "$(readlink "$case_dir/sets/$L")" = ../other/keep.txt ] || fail "lock file link" "the planted link is gone or changed"

arrange "lockdangling"
ln -s ../other/new.txt "$case_dir/sets/$L"
run "$case_dir/sets" MAIN.SET /2.0 /V
lock_refused "dangling lock file link"
[ "$(readlink "$case_dir/sets/$L")" = ../other/new.txt ] || fail "dangling lock file link" "the planted link is gone or changed"

arrange "lockfifo"
mkfifo "$case_dir/sets/$L"
run "$case_dir/sets" MAIN.SET /2.0 /V
lock_refused "lock file FIFO"
[ -p "$case_dir/sets/$L" ] || fail "lock file FIFO" "the FIFO is gone"

# The set file through a link: the file it names is rebuilt beside itself; the link stays.
arrange "setlink"
mv "$case_dir/sets/MAIN.SET" "$case_dir/other/MAIN.SET"
ln -s ../other/MAIN.SET "$case_dir/sets/MAIN.SET"
run "$case_dir/sets" MAIN.SET /2.0
[ "$status" = 0 ] || fail "set file link" "status $status, not 0"
[ "$(readlink "$case_dir/sets/MAIN.SET")" = ../other/MAIN.SET ] || fail "set file link" "the link is gone"
cmp -s "$case_dir/other/MAIN.SET" "$new" || fail "set file link" "the file it names is not the new set file"
[ "$(ls "$case_dir/other" | tr '\n' ' ')" = "MAIN.SET keep.txt " ] || fail "set file link" "files left beside the target"
[ "$(ls "$case_dir/sets")" = MAIN.SET ] || fail "set file link" "files left beside the link"

# Names that Wine does not show (dangling links) but that cannot be made are no free names: an
# extraction never puts a file in the place of one, and --add never makes a set file through one.
arrange "dangling-driver"
cp "$examples/TABULON.SET" "$case_dir/sets/MAIN.SET"
ln -s ../other/gone.drv "$case_dir/sets/QUILDOR.DRV"
run "$case_dir/sets" --extract MAIN.SET QUILDOR
[ "$status" = 1 ] || fail "extraction over a dangling link" "status $status, not 1"
[ "$(readlink "$case_dir/sets/QUILDOR.DRV")" = ../other/gone.drv ] || fail "extraction over a dangling link" "the link is gone"
[ "$(ls "$case_dir/other")" = keep.txt ] || fail "extraction over a dangling link" "a file was made where the link points"
[ "$(ls "$case_dir/sets" | tr '\n' ' ')" = "MAIN.SET QUILDOR.DRV " ] || fail "extraction over a dangling link" "files left"

arrange "dangling-set"
rm "$case_dir/sets/MAIN.SET"
cp "$examples/TABULON.SET" "$case_dir/TABULON.SET"
(cd "$case_dir" && exec "$wine" "$program" --extract TABULON.SET QUILDOR </dev/null >/dev/null 2>&1)
mv "$case_dir/QUILDOR.DRV" "$case_dir/sets/QUILDOR.DRV"
ln -s ../other/NEW.SET "$case_dir/sets/NEW.SET"
run "$case_dir/sets" --add NEW.SET QUILDOR.DRV
[ "$status" = 1 ] || fail "add through a dangling link" "status $status, not 1"
[ "$(readlink "$case_dir/sets/NEW.SET")" = ../other/NEW.SET ] || fail "add through a dangling link" "the link is gone"
[ "$(ls "$case_dir/other")" = keep.txt ] || fail "add through a dangling link" "a file was made where the link points"

[ "$failures" = 0 ] && echo "host links: every case passed"
exit $((failures > 0))
