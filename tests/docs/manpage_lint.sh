#!/bin/sh
# The man page lints clean under groff -ww and mandoc -Tlint, and no line it shows passes 80 columns.
# Usage: manpage_lint.sh GROFF MANDOC PAGE
groff=$1 mandoc=$2 page=$3
status=0
out=$("$groff" -ww -z -t -man "$page" 2>&1)
[ -z "$out" ] || { echo "groff -ww: $out"; status=1; }
"$mandoc" -Tlint -W all "$page" || status=1
# As man shows it on a terminal of 80 columns, emphasis and all.
wide=$(MANWIDTH=80 "$groff" -t -man -Tutf8 -rLL=78n "$page" 2>/dev/null | sed 's/.\x08//g' |
  LC_ALL=C.UTF-8 grep -nE '^.{81}')
[ -z "$wide" ] || { echo "wider than 80 columns:"; echo "$wide"; status=1; }
exit $status
