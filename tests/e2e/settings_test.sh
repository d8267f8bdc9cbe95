#!/bin/bash
# The settings file as the program reads it: the user's file under the environment and the
# options, config naming each origin, a bad line stopping every command (but not --help) with
# its file and line, and a home the file names being the home the commands use.
. "$(dirname "$0")/lib.sh"
cd "$WORK" || exit 1
conf="$HOME/.config/kvr350/kvr350.conf"
mkdir -p "$(dirname "$conf")" "$WORK/shop-home"
cat > "$conf" << EOF2
home = $WORK/shop-home
db = sqlite:records.db
port1 = /dev/ttyUSB0
bus-latency = 30
EOF2
K() { "$BIN" "$@" < /dev/null; }

KVR350_PORT1=/dev/ttyUSB9 K --bus-latency 40 config > config.out 2>&1 || fail "config: $(cat config.out)"
for line in "file:$conf:1	home = $WORK/shop-home" \
            "file:$conf:2	db = sqlite:$HOME/.config/kvr350/records.db" \
            "variable:KVR350_PORT1	port1 = /dev/ttyUSB9" \
            "option:--bus-latency	bus-latency = 40" \
            "default	port2 = /dev/ttyS1"; do
  grep -qxF "$line" config.out || fail "config lacks '$line': $(cat config.out)"
done
K config --json | grep -q '"origin": "variable"' && fail "a variable without one set"
# The records the file names are the ones the commands use, and the home the file's.
K radios > radios.out 2>&1 || fail "radios: $(cat radios.out)"
[ -e "$HOME/.config/kvr350/records.db" ] || fail "no store where the file says: $(ls -R "$HOME")"
KVR350_DB="sqlite:$WORK/other.db" K radios > /dev/null 2>&1 || fail "radios on the variable's store"
[ -e "$WORK/other.db" ] || fail "the variable's store not used"

# A bad line: every command refuses with the file and line, status 2; --help still answers.
printf 'db = sqlite:x.db\nport3 = /dev/ttyS2\nbus-latency = 5000\n' > "$conf"
K radios > bad.out 2>&1; rc=$?
[ $rc = 2 ] || fail "a bad settings file: status $rc, $(cat bad.out)"
grep -qxF "kvr350: $conf:2: unknown key 'port3'" bad.out || fail "refusal: $(cat bad.out)"
grep -qxF "Try 'kvr350 --help'." bad.out || fail "no hint: $(cat bad.out)"
printf 'bus-latency = 5000\n' > "$conf"
K config > bad.out 2>&1 && fail "a refused value taken: $(cat bad.out)"
grep -qF "$conf:1: bus-latency: --bus-latency wants milliseconds from 0 to 1000, not '5000'" bad.out ||
  fail "refusal: $(cat bad.out)"
K --help > help.out 2>&1 || fail "--help with a bad settings file: $(cat help.out)"
grep -q "kvr350 config" help.out || fail "--help lacks config: $(cat help.out)"
# Without settings: the defaults, the store in the home that would be made (config makes none).
: > "$conf"
K config > config.out 2>&1 || fail "config: $(cat config.out)"
grep -qxF "default	db = sqlite:$HOME/.local/share/kvr350/kvr350.db" config.out ||
  fail "config without settings: $(cat config.out)"
[ -e "$HOME/.local/share/kvr350" ] && fail "config made a home"
echo PASS
