#!/bin/bash
# The subcommands of the real program over a pseudo-terminal served by
# kvr350-radiosim: read, check, show, program with its backup, diff, a
# silent radio, and the usage errors, as a script would use them.
. "$(dirname "$0")/lib.sh"
SIM="$(dirname "$BIN")/kvr350-radiosim"
[ -x "$SIM" ] || fail "no radiosim program at $SIM"
start_sim() {
  rm -f "$WORK/sim.out" "$WORK/radio"
  "$SIM" --quiet --link "$WORK/radio" "$@" > "$WORK/sim.out" 2> "$WORK/sim.err" &
  SIMPID=$!
  for i in $(seq 50); do [ -s "$WORK/sim.out" ] && break; sleep 0.1; done
  [ -e "$WORK/radio" ] || fail "radiosim did not start: $(cat "$WORK/sim.err")"
}
trap 'kill $SIMPID 2>/dev/null; cleanup' EXIT
cd "$WORK" || exit 1
# A pseudo-terminal on a busy machine delivers echoes late, as USB adapters do.
K() { "$BIN" --home "$WORK/home" --port1 "$WORK/radio" --bus-latency 50 "$@" < /dev/null; }

start_sim
K read a.cpl > out 2> err || fail "read: $(cat err)"
[ "$(stat -c %s a.cpl)" = 512 ] || fail "read wrote $(stat -c %s a.cpl) bytes"
grep -q "R40TSE2260_V, serial 473CFR0815A001" out || fail "read said: $(cat out)"
K check a.cpl > out || fail "check: $(cat out)"
[ "$(cat out)" = "a.cpl: ok (R40TSE2260_V, serial 473CFR0815A001)" ] || fail "check said: $(cat out)"
K show a.cpl | grep -q "^TRUNKED SYSTEM #3$" || fail "show has no system 3"
K show --json a.cpl > a.json || fail "show --json failed"

# program: refused without --yes off a terminal, then done with it
K program a.cpl > out 2> err; rc=$?
[ $rc = 2 ] || fail "program without --yes: status $rc"
K program a.cpl --yes > out 2> err || fail "program: $(cat err)"
ls "$WORK"/home/drives/B/BACKUP/473CFR0815A001_* > /dev/null 2>&1 || fail "no backup: $(cat err)"
grep -q "and verified" out || fail "program said: $(cat out)"

# a byte no field holds
cp a.cpl c.cpl
printf '\x55' | dd of=c.cpl bs=1 seek=$((0x1F8)) conv=notrunc 2> /dev/null
K diff a.cpl c.cpl > out; rc=$?
[ $rc = 1 ] || fail "diff of a changed byte: status $rc"
[ "$(cat out)" = "byte 0x1F8" ] || fail "diff said: $(cat out)"
kill $SIMPID; wait $SIMPID 2>/dev/null

# a radio that does not answer: status 1, one line, no file
start_sim --fault 2
K read d.cpl > out 2> err; rc=$?
[ $rc = 1 ] || fail "read of a silent radio: status $rc"
[ "$(wc -l < err)" = 1 ] && grep -q "no response" err || fail "read of a silent radio said: $(cat err)"
[ ! -e d.cpl ] && [ -z "$(ls d.cpl.* 2>/dev/null)" ] || fail "a file was left: $(ls)"

# usage errors and the help
for args in "frob" "show" "show a.cpl b.cpl" "diff a.cpl"; do
  K $args > out 2> err; rc=$?
  [ $rc = 2 ] && [ "$(wc -l < err)" = 1 ] || fail "'$args': status $rc, $(cat err)"
done
"$BIN" --help | grep -q "kvr350 diff A B \[--json\]" || fail "--help lists no commands"
echo PASS
