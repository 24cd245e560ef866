#!/bin/sh
# make help names every target of the Makefile that a user can run, each on a line of its own,
# in at most 100 columns. Usage: make_help.sh SOURCE_DIR
cd "$1" || exit 1
help=$(make -s --no-print-directory help) || exit 1
status=0
for target in $(sed -n 's/^\.PHONY://p' Makefile); do
  [ "$target" = all ] && continue
  printf '%s\n' "$help" | grep -q "^make $target " || { echo "make help does not name: $target"; status=1; }
done
wide=$(printf '%s\n' "$help" | awk 'length > 100 { print NR }')
[ -z "$wide" ] || { echo "make help: lines wider than 100 columns: $wide"; status=1; }
[ $status -eq 0 ] && echo "make help names every target"
exit $status
