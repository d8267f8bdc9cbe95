#!/bin/sh
# Builds the codeplug fuzz target with clang's libFuzzer and runs it briefly
# on the generated seed corpus.  For test builds made with another compiler.
#   run_libfuzzer.sh CLANGXX SOURCE_DIR WORK_DIR REPLAY_PROGRAM
set -e
cxx=$1
src=$2
work=$3/libfuzzer
replay=$4
mkdir -p "$work"
cd "$work"
"$cxx" -std=c++20 -g -O1 -Wall -Wextra -Wpedantic \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src/src" "$src/fuzz/codeplug_fuzz.cpp" \
  "$src/src/codeplug/packer.cpp" "$src/src/codeplug/checksum.cpp" \
  "$src/src/codeplug/models.cpp" "$src/src/codeplug/fleetmap.cpp" \
  -o codeplug_fuzz
rm -rf corpus
mkdir corpus
"$replay" --write-corpus corpus
./codeplug_fuzz -seed=1 -runs=100000 -max_total_time=60 -max_len=600 corpus
