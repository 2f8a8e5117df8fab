#!/bin/sh
# The code map must not drift: every tracked file has its line in CODE-MAP.md (a
# path ending in a slash covers the files under it), and every path the map names
# exists. Run by CTest from the source folder; prints each mismatch and fails on any.
set -eu
root=${1:-.}
cd "$root"
map=CODE-MAP.md

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files)
else  # a tree without git: every file outside the build folders
  files=$(find . -type f ! -path './build*' ! -path './.git/*' ! -path '*/node_modules/*' | sed 's|^\./||')
fi

# The paths of the map: the first backquoted words of each "- `path`:" line.
named=$(sed -n 's/^- `\([^`]*\)`:.*/\1/p' "$map")

status=0
for f in $files; do
  found=no
  for n in $named; do
    case $n in
      */) case $f in "$n"*) found=yes ;; esac ;;
      *) [ "$f" = "$n" ] && found=yes ;;
    esac
    [ $found = yes ] && break
  done
  if [ $found = no ]; then
    echo "CODE-MAP.md has no line for $f"
    status=1
  fi
done
for n in $named; do
  if [ ! -e "$n" ]; then
    echo "CODE-MAP.md names $n, which does not exist"
    status=1
  fi
done
[ $status = 0 ] && echo "CODE-MAP.md covers every file"
exit $status
