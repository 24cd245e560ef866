#!/usr/bin/env bash
# Two runs of the suites at the same moment, as two clones make them on one machine: the pieces
# that meet places outside a build tree run twice at once, each run with what a clone has of its own
# (its Wine prefix), and every piece of both runs must pass.
# Usage: tests/build/side_by_side.sh SOURCE_DIR [ROUNDS]
# The pieces of each run, in this order (each where its build is there):
#   fuzz     the fuzz replay and the fuzzer's own directory checks, natively again and again for as
#            long as the replay under Wine (build-windows, in the run's own prefix) runs ROUNDS times
#   faults   the fault harness (build/tests/faults)
#   crashes  the crash sample of the native program (build/tests/crashes --sample)
#   package  the Debian package installed, run and removed (make check-package without remaking
#            the package; as root, where build-release holds it)
set -uo pipefail
src=$(cd "$1" && pwd)
rounds=${2:-3}
wine=${WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
logs=$(mktemp -d)
prefixes=
cleanup() {
  if [ -n "$prefixes" ]; then
    for p in "$prefixes"/*/; do WINEPREFIX=$p "$wineserver" -k 2>/dev/null; done
    rm -rf "$prefixes"
  fi
  rm -rf "$logs"
}
trap cleanup EXIT

native_replay() { "$src/build/tests/unit_tests" --gtest_filter='FuzzReplay.*'; }

# Each run's prefix: a copy of the one make check-windows made, its files linked rather than
# copied (Wine writes its registry to a new file that it renames into place).
if [ -x "$wine" ] && [ -f "$src/build-windows/tests/unit_tests.exe" ] && [ -d "$src/build-windows/wineprefix" ]; then
  prefixes=$(mktemp -d "$src/build-windows/side-by-side.XXXXXX")
  for run in a b; do cp -al "$src/build-windows/wineprefix" "$prefixes/$run"; done
else
  echo "side by side: no Windows build with a Wine prefix; the fuzz replay runs natively only"
fi

# The pieces of one run, each logged to LOGS/RUN.PIECE and its outcome added to LOGS/RUN.
one_run() {
  local run=$1 status
  piece() {
    local name=$1
    shift
    local start=$SECONDS
    if "$@" >"$logs/$run.$name" 2>&1; then status=passed; else status=FAILED; fi
    echo "$name $status $((SECONDS - start)) s" >>"$logs/$run"
  }
  fuzz() {
    local n=0
    if [ -n "$prefixes" ]; then
      (
        cd "$src/build-windows/tests" || exit 1
        for ((i = 0; i < rounds; i++)); do
          WINEPREFIX="$prefixes/$run" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
            "$wine" unit_tests.exe --gtest_filter='FuzzReplay.*' || exit 1
        done
      ) &
      local windows=$!
      while kill -0 $windows 2>/dev/null; do
        native_replay || { wait $windows; return 1; }
        n=$((n + 1))
      done
      wait $windows || { echo "the replay under Wine failed"; return 1; }
    fi
    while [ $n -lt $((rounds * 5)) ]; do
      native_replay || return 1
      n=$((n + 1))
    done
    echo "the replay: $n times natively${prefixes:+, $rounds times under Wine}"
  }
  piece fuzz fuzz
  piece faults "$src/build/tests/faults"
  piece crashes "$src/build/tests/crashes" --sample
  package() {
    make -C "$src" --no-print-directory -o package check-package && echo "installed, run and removed"
  }
  if [ "$(id -u)" -eq 0 ] && compgen -G "$src/build-release/vordant_*_amd64.deb" >/dev/null; then
    piece package package
  fi
}

start=$SECONDS
one_run a &
a=$!
one_run b &
b=$!
wait $a $b
failed=0
for run in a b; do
  [ -f "$logs/$run" ] || { echo "run $run: ended before its first piece"; failed=1; continue; }
  while read -r name status took; do
    echo "run $run: $name $status ($took): $(tail -n 1 "$logs/$run.$name")"
    if [ "$status" != passed ]; then
      failed=1
      echo "--- the end of run $run's $name:"
      tail -n 40 "$logs/$run.$name"
    fi
  done <"$logs/$run"
done
echo "side by side: two runs in $((SECONDS - start)) s"
exit $failed
