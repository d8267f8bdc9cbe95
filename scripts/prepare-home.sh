#!/bin/sh
# Prepares a working directory for the program: the shipped data files and
# the drive directories A to E.
set -e
home="$1"
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$home/HELP"
for d in A B C D E; do mkdir -p "$home/drives/$d"; done
cp "$top/data/flines.dta" "$home/"
if ls "$top/data/HELP/"* >/dev/null 2>&1; then cp "$top/data/HELP/"* "$home/HELP/"; fi
