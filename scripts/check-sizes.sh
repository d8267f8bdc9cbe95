#!/bin/sh
# No C++ source over 600 lines: a file that grows past it is split by theme. Lists the files
# over the limit and fails.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
limit=600
over=$(find src tests bench fuzz -name '*.cpp' -o -name '*.hpp' | LC_ALL=C sort |
  while read -r f; do
    n=$(wc -l < "$f")
    [ "$n" -le "$limit" ] || echo "$f: $n lines"
  done)
if [ -n "$over" ]; then
  echo "over $limit lines, split by theme:" >&2
  echo "$over" >&2
  exit 1
fi
