#!/bin/sh
# Every C++ source of the repository is as its .clang-format lays it out. Usage: format_check.sh
# CLANG_FORMAT SOURCE_DIR
format=$1
cd "$2" || exit 1
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null) || { echo "not a git work tree: nothing to check"; exit 0; }
"$format" --dry-run --Werror $files || { echo "run make format"; exit 1; }
echo "every source is formatted"
