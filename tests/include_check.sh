#!/bin/sh
# The layers' direction, checked on every #include line: game -> console -> the
# terminal interface -> the PC model, the byte-terminal parts (terminal/ansi/) only
# under the POSIX backend, the journal (terminal/journal/) on the interface alone, the
# screen folders never one another, and no system header of the platform (terminals,
# descriptors, signals) above the POSIX backend. Tests,
# benchmarks, fuzz targets and the two mains may include anything. Run by CTest from
# the source folder; prints each include against the direction and fails on any.
set -eu
root=${1:-.}
cd "$root"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.cpp' '*.hpp')
else  # a tree without git
  files=$(find . -name '*.cpp' -o -name '*.hpp' | grep -v '^\./build' | sed 's|^\./||')
fi

# The folders a file may include from, by its own folder (the first pattern that
# matches); "any" for the folders outside the layers.
allowed() {
  case $1 in
    pc/*) echo "pc/" ;;
    terminal/ansi/*) echo "pc/ terminal/ansi/" ;;
    terminal/posix/*) echo "pc/ terminal/terminal.hpp terminal/ansi/ terminal/journal/ terminal/posix/" ;;
    terminal/journal/*) echo "pc/ terminal/terminal.hpp terminal/journal/" ;;
    terminal/*) echo "pc/ terminal/terminal.hpp" ;;
    console/*) echo "pc/ terminal/terminal.hpp console/" ;;
    game/core/*) echo "pc/ console/ game/core/" ;;
    game/trading/*) echo "pc/ console/ game/core/ game/trading/" ;;
    game/map/*) echo "pc/ console/ game/core/ game/map/" ;;
    game/money/*) echo "pc/ console/ game/core/ game/money/" ;;
    game/*) echo "pc/ console/ game/" ;;
    web/main.cpp) echo "any" ;;
    web/*) echo "pc/ terminal/terminal.hpp terminal/journal/ console/ web/" ;;
    *) echo "any" ;;
  esac
}

# System headers that only the POSIX backend and the programs' mains may name.
platform='termios.h|unistd.h|poll.h|fcntl.h|signal.h|sys/'

status=0
for f in $files; do
  rules=$(allowed "$f")
  [ "$rules" = any ] && continue
  for inc in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f"); do
    ok=no
    for prefix in $rules; do
      case $inc in "$prefix"*) ok=yes ;; esac
    done
    if [ $ok = no ]; then
      echo "$f includes \"$inc\", against the layers' direction"
      status=1
    fi
  done
  case $f in
    terminal/posix/*) ;;
    *)
      if grep -En "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($platform)" "$f" >/dev/null; then
        echo "$f includes a platform header: $(grep -Eo "<($platform)[^>]*>" "$f" | tr '\n' ' ')"
        status=1
      fi
      ;;
  esac
done
[ $status = 0 ] && echo "every #include follows the layers' direction"
exit $status
