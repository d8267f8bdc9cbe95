#!/bin/sh
# Builds the fuzz targets with clang's libFuzzer: the program's sources once
# into a library (again only where a source or a header changed), then each
# target.
#   build_libfuzzer.sh CLANGXX SOURCE_DIR WORK_DIR TARGET...
set -e
cxx=$1
src=$2
work=$3
shift 3
mkdir -p "$work/obj"
flags="-std=c++20 -g1 -O1 -Wall -Wextra -Wpedantic -D_GLIBCXX_ASSERTIONS \
  -fsanitize=address,undefined -fno-sanitize-recover=undefined -I$src/src -I$src/fuzz"
# The store's PostgreSQL client headers live in a folder of their own.
flags="$flags $(pkg-config --cflags libpq 2>/dev/null || echo -I/usr/include/postgresql)"
stamp="$work/obj/.headers"
newest_header=$(find "$src/src" -name '*.hpp' -newer "$stamp" 2>/dev/null | head -1)
[ -f "$stamp" ] || newest_header=all

# Every source but the two programs' main files.
find "$src/src" -name '*.cpp' ! -path '*/app/main.cpp' ! -name 'radiosim_main.cpp' | sort >"$work/sources"
: >"$work/objects"
while read -r f; do
  o="$work/obj/$(echo "${f#$src/src/}" | tr / _ | sed 's/\.cpp$/.o/')"
  echo "$o" >>"$work/objects"
  if [ -n "$newest_header" ] || [ ! -f "$o" ] || [ "$f" -nt "$o" ]; then echo "$f $o"; fi
done <"$work/sources" >"$work/todo"
# shellcheck disable=SC2086
xargs -r -P 4 -L 1 sh -c "$cxx $flags -fsanitize=fuzzer-no-link -c \"\$0\" -o \"\$1\"" <"$work/todo"
touch "$stamp"
rm -f "$work/libkvr.a"
# shellcheck disable=SC2046
ar rcs "$work/libkvr.a" $(cat "$work/objects")

curses=$(pkg-config --libs ncursesw 2>/dev/null || echo "-lncursesw -ltinfo")
for name in "$@"; do
  # shellcheck disable=SC2086
  "$cxx" $flags -fsanitize=fuzzer "$src/fuzz/${name}_fuzz.cpp" "$work/libkvr.a" \
    $curses -lyaml-cpp -lsqlite3 -lpq -lcrypto -lcsv -linih -o "$work/${name}_fuzz"
done
