#!/bin/sh
# Prepares a working directory for the program: the shipped data files and
# the drive directories A to E.
set -e
home="$1"
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$home/HELP"
for d in A B C D E; do mkdir -p "$home/drives/$d"; done
cp "$top/data/flines.dta" "$home/"
# The help files keep the exact names (case included) that the screens ask for.
cp "$top/data/HELP/"* "$home/HELP/"
