#!/usr/bin/env bash
# The Windows zip of make dist-windows, unpacked as a user unpacks it: its files, its texts in CR LF,
# and install.bat run by Wine's cmd.exe from the unpacked folder, on the example set file.
# Usage: dist_test.sh WINE ZIP EXAMPLES_DIR
set -uo pipefail
wine=$1 zip=$2 examples=$3
status=0
fail() { echo "FAIL: $*"; status=1; }
[ -f "$zip" ] || { echo "FAIL: $zip is missing: make dist-windows makes it"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
unzip -q "$zip" -d "$dir" || exit 1

top=$(basename "$zip" -windows.zip)
files=$(cd "$dir" && find . -type f | sort | tr '\n' ' ')
want="./$top/LICENSE.TXT ./$top/README.TXT ./$top/install.bat ./$top/vordant.exe ./$top/vordant32.exe "
[ "$files" = "$want" ] || fail "the files are: $files"

# The texts: ASCII, every line ended by CR LF; those that a user reads at most 80 columns.
for name in install.bat README.TXT LICENSE.TXT; do
  f=$dir/$top/$name
  [ -s "$f" ] || { fail "$name is empty"; continue; }
  [ "$(tail -c 1 "$f" | od -An -c | tr -d ' ')" = '\n' ] || fail "$name: the last line has no end"
  bare=$(LC_ALL=C grep -c -v $'\r$' "$f")
  [ "$bare" -eq 0 ] || fail "$name: $bare lines do not end in CR LF"
  LC_ALL=C grep -q -P '[^\x20-\x7e\r]' "$f" && fail "$name: a byte that is no printable ASCII"
  [ "$name" = install.bat ] && continue
  wide=$(tr -d '\r' < "$f" | LC_ALL=C awk 'length > 80 { print NR }' | tr '\n' ' ')
  [ -z "$wide" ] || fail "$name: lines wider than 80 columns: $wide"
done

# install.bat from the unpacked folder: the program of that folder, found by cmd.exe as a user's
# run would find it, or the one that VORDANT names there. All runs in one cmd.exe, each CALLed
# from a batch file outside the folder, which says what it runs first.
cp "$examples/TABULON.SET" "$dir/$top/"
cases=(
  "- /C older"
  "- /2.0 installed"
  "- /C quildor"
  "vordant32.exe /2.2 installed"
  "vordant32.exe /C pelldor"
  "- /D removed"
  "vordant32.exe /C failed"
  "nowhere.exe /C notrun"
)
driver="@ECHO OFF"
expected=""
for c in "${cases[@]}"; do
  read -r program switch branch <<<"$c"
  [ "$program" = - ] && program=
  driver+=$'\r\n'"SET VORDANT=$program"$'\r\n'"ECHO run: ${program:-vordant} $switch"$'\r\n'"CALL install.bat TABULON.SET $switch"
  expected+="run: ${program:-vordant} $switch|branch: $branch|"
done
printf '%s\r\n' "$driver" > "$dir/cases.bat"
cd "$dir/$top" || exit 1
out=$(env -u VORDANT "$wine" cmd /c "Z:${dir//\//\\}\\cases.bat" 2>&1 | tr -d '\r')
got=$(grep -E '^(run|branch): ' <<<"$out" | sed -E 's/^(branch: [a-z]+) .*/\1/' | tr '\n' '|')
[ "$got" = "$expected" ] || fail "install.bat from the unpacked folder printed:"$'\n'"$out"
[ "$(ls)" = "$(printf '%s\n' LICENSE.TXT README.TXT TABULON.SET install.bat vordant.exe vordant32.exe)" ] ||
  fail "left beside the set file: $(ls | tr '\n' ' ')"
[ $status -eq 0 ] && echo "the Windows zip: files, texts and install.bat as expected"
exit $status
