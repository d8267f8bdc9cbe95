#!/bin/sh
# The C++ sources against .clang-format: lists the files laid out otherwise
# and fails; with --fix, lays them out.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
files=$(find src tests bench fuzz -name '*.cpp' -o -name '*.hpp' | LC_ALL=C sort)
if ! command -v clang-format >/dev/null; then
  echo "clang-format not found: install it (make test does)" >&2
  exit 1
fi
if [ "${1:-}" = --fix ]; then
  # shellcheck disable=SC2086
  clang-format -i --style=file $files
  exit 0
fi
bad=""
for f in $files; do
  clang-format --style=file --dry-run -Werror "$f" >/dev/null 2>&1 || bad="$bad $f"
done
if [ -n "$bad" ]; then
  echo "not in the layout of .clang-format (make format lays them out):"
  for f in $bad; do
    echo "  $f ($(clang-format --style=file "$f" | diff "$f" - | grep -c '^[<>]') lines differ)"
  done
  exit 1
fi
echo "all $(echo "$files" | wc -l) files laid out as .clang-format says"
