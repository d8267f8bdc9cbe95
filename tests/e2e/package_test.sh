#!/bin/bash
# The Debian package: its dependencies, and its contents unpacked into a
# scratch root and tried there.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/installed.sh"
BUILD=$(dirname "$BIN")
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" > "$WORK/cpack.out" 2>&1 ||
  fail "cpack: $(cat "$WORK/cpack.out")"
deb=$(ls "$WORK"/pkg/kvr350_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package: $(cat "$WORK/cpack.out")"
deps=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libncursesw6; do
  echo "$deps" | grep -q "\b$lib\b" || fail "Depends lacks $lib: $deps"
done
contents=$(dpkg-deb -c "$deb")
echo "$contents" | grep -q "\./usr/bin/kvr350$" || fail "not under /usr: $contents"
dpkg-deb -x "$deb" "$WORK/root"
try_installed "$WORK/root/usr"
echo PASS
