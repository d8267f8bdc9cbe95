#!/bin/bash
# `cmake --install` into a staging root (DESTDIR), tried there unmoved.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/installed.sh"
BUILD=$(dirname "$BIN")
DESTDIR="$WORK/root" cmake --install "$BUILD" --prefix /opt/kvr350 > "$WORK/install.out" 2>&1 ||
  fail "install: $(cat "$WORK/install.out")"
try_installed "$WORK/root/opt/kvr350"
echo PASS
