#!/bin/sh
# Runs one libFuzzer target briefly, starting from the seeds its replay
# program writes.
#   run_libfuzzer.sh WORK_DIR NAME REPLAY_PROGRAM LIBFUZZER_OPTION...
set -e
work=$1
name=$2
replay=$3
shift 3
corpus="$work/${name}_corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
"$replay" --write-corpus "$corpus"
cd "$work"
exec "./${name}_fuzz" "$@" "$corpus"
