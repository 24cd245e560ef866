#!/usr/bin/env bash
# The Windows zip of make dist-windows, unpacked as a user unpacks it: its files, its texts in CR LF,
# and install.bat run by Wine's cmd.exe from the unpacked folder, on the example set file.
# Then a program built with the zip's header and import library, run with its DLL, lists the
# example and updates a copy to the bytes that the zip's vordant.exe makes.
# Usage: dist_test.sh WINE ZIP EXAMPLES_DIR CC OBJDUMP SOURCE_DIR
set -uo pipefail
wine=$1 zip=$2 examples=$3 cc=$4 objdump=$5 src=$6
status=0
fail() { echo "FAIL: $*"; status=1; }
[ -f "$zip" ] || { echo "FAIL: $zip is missing: make dist-windows makes it"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
unzip -q "$zip" -d "$dir" || exit 1

top=$(basename "$zip" -windows.zip)
files=$(cd "$dir" && find . -type f | sort | tr '\n' ' ')
want="./$top/LICENSE.TXT ./$top/README.TXT ./$top/examples/TABULON.SET ./$top/examples/TBN.DYN "
want+="./$top/install.bat ./$top/sdk/include/vordant.h ./$top/sdk/lib/libvordant.dll.a "
want+="./$top/sdk/lib/vordant.def ./$top/vordant.dll ./$top/vordant.exe ./$top/vordant32.exe "
[ "$files" = "$want" ] || fail "the files are: $files"

# The texts: ASCII, every line ended by CR LF, at most 80 columns (the batch file's too).
for name in install.bat README.TXT LICENSE.TXT; do
  f=$dir/$top/$name
  [ -s "$f" ] || { fail "$name is empty"; continue; }
  [ "$(tail -c 1 "$f" | od -An -c | tr -d ' ')" = '\n' ] || fail "$name: the last line has no end"
  bare=$(LC_ALL=C grep -c -v $'\r$' "$f")
  [ "$bare" -eq 0 ] || fail "$name: $bare lines do not end in CR LF"
  LC_ALL=C grep -q -P '[^\x20-\x7e\r]' "$f" && fail "$name: a byte that is no printable ASCII"
  wide=$(tr -d '\r' < "$f" | LC_ALL=C awk 'length > 80 { print NR }' | tr '\n' ' ')
  [ -z "$wide" ] || fail "$name: lines wider than 80 columns: $wide"
done

# install.bat from the unpacked folder, run as its README shows, from the examples folder on the
# example: the program beside it, or the one that VORDANT names. All runs in one cmd.exe, each
# CALLed from a batch file outside the folder, which says what it runs first. Each outcome names
# a next step, and the next case runs it: so each is shown to work and none leads back to itself.
# Lines that begin with ! are commands between the cases: without TBN.DYN a run without a switch
# is a check, whose next step gives the release.
fresh=$(mktemp -d)
cp "$dir/$top/examples/TABULON.SET" "$dir/$top/examples/TBN.DYN" "$fresh/"
winfresh="Z:${fresh//\//\\}"
cases=(
  "-|TABULON.SET /C|older|TABULON.SET /2.0"
  "-|TABULON.SET /2.0|installed|TABULON.SET /C"
  "-|TABULON.SET /C|quildor|TABULON.SET /2.2"
  "..\\vordant32.exe|TABULON.SET /2.2|installed|TABULON.SET /C"
  "..\\vordant32.exe|TABULON.SET /C|pelldor|TABULON.SET /2.0"
  "-|TABULON.SET /D|removed|TABULON.SET /2.0"
  "-|TABULON.SET /2.0|installed|TABULON.SET /C"
  "!COPY /Y $winfresh\\TABULON.SET TABULON.SET > NUL"
  "!DEL TBN.DYN"
  "-|TABULON.SET|older|TABULON.SET /2.0"
  "-|TABULON.SET /2.0|installed|TABULON.SET /C"
  "!COPY /Y $winfresh\\TABULON.SET TABULON.SET > NUL"
  "!COPY /Y $winfresh\\TBN.DYN TBN.DYN > NUL"
  "-|TABULON.SET|installed|TABULON.SET /C"
  "-|NONE.SET /2.0|failed|NONE.SET /V"
  "-|NONE.SET /V|failed|NONE.SET /V"
  "nowhere.exe|TABULON.SET /C|notrun|SET VORDANT=C:\\path\\to\\vordant.exe"
)
driver="@ECHO OFF"
expected=""
for c in "${cases[@]}"; do
  if [ "${c:0:1}" = '!' ]; then
    driver+=$'\r\n'"${c:1}"
    continue
  fi
  IFS='|' read -r program args branch next <<<"$c"
  [ "$program" = - ] && program=
  driver+=$'\r\n'"SET VORDANT=$program"$'\r\n'"ECHO run: ${program:-vordant} $args"$'\r\n'"CALL ..\\install.bat $args"
  expected+="run: ${program:-vordant} $args|branch: $branch|next: $next|"
done
# Its variables stay its own: VORDANT, unset here, is unset after it too.
driver+=$'\r\n'"SET VORDANT="$'\r\n'"CALL ..\\install.bat TABULON.SET /C > NUL"
driver+=$'\r\n'"IF DEFINED VORDANT ECHO run: leaked VORDANT=%VORDANT%"
printf '%s\r\n' "$driver" > "$dir/cases.bat"
cd "$dir/$top/examples" || exit 1
out=$(env -u VORDANT "$wine" cmd /c "Z:${dir//\//\\}\\cases.bat" 2>&1 | tr -d '\r')
got=$(grep -E '^(run|branch|next)[:,]' <<<"$out" | sed -E 's/^(branch: [a-z]+) .*/\1/' |
  sed -E 's/^next[^:]*: [^ ]*install\.bat (.*)$/next: \1/; s/  .*$//' | tr '\n' '|')
[ "$got" = "$expected" ] || fail "install.bat from the unpacked folder printed:"$'\n'"$out"
[ "$(ls)" = "$(printf '%s\n' TABULON.SET TBN.DYN)" ] || fail "left beside the set file: $(ls | tr '\n' ' ')"
rm -rf "$fresh"

# The DLL exports the calls of the header alone, and a program built against the zip's sdk/ runs.
exports=$("$objdump" -p "$dir/$top/vordant.dll" | awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
  on && NF == 0 { on = 0 } on { print $NF }')
[ -n "$exports" ] || fail "vordant.dll exports nothing"
others=$(printf '%s\n' "$exports" | grep -v '^vordant_')
[ -z "$others" ] || fail "vordant.dll exports more than vordant_*: $others"
lib=$(mktemp -d)
cp "$dir/$top/vordant.dll" "$examples/TABULON.SET" "$lib/"
cp "$examples/TABULON.SET" "$lib/CLI.SET"
cp "$examples/TABULON.SET" "$lib/DLL.SET"
if "$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror -I"$dir/$top/sdk/include" "$src/tests/api/installed.c" \
     -L"$dir/$top/sdk/lib" -lvordant -o "$lib/installed.exe"; then
  (cd "$lib" && "$wine" "$dir/$top/vordant.exe" CLI.SET /2.01 > /dev/null
   "$wine" ./installed.exe TABULON.SET DLL.SET | tr -d '\r' > listing.txt) 2>/dev/null
  [ "$(awk '{ print $2 }' "$lib/listing.txt" | tr '\n' ' ')" = "SCREEN PRINTER QUILDOR PLOTTER MOUSE " ] ||
    fail "the program built against the DLL listed: $(cat "$lib/listing.txt")"
  cmp -s "$lib/DLL.SET" "$lib/CLI.SET" || fail "the DLL's update differs from vordant.exe's"
else
  fail "a program does not build against the zip's sdk/"
fi
rm -rf "$lib"
[ $status -eq 0 ] && echo "the Windows zip: files, texts, install.bat and the DLL as expected"
exit $status
