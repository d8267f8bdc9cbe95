#!/bin/bash
# A trunking plan into the radio on the port with kvr350 apply --next over a
# pseudo-terminal served by kvr350-radiosim: the radio ends with the plan,
# FLEET.LOG has its line, its backup is in the home, and Ctrl-C while the run
# waits for the next radio ends it.  The run over a line; radio after radio
# (each its own serial number and softpots), rosters and strangers are tried
# in process (tests/screens/apply_next_test.cpp).
. "$(dirname "$0")/lib.sh"
APPLY=
trap '[ -n "$APPLY" ] && kill $APPLY 2>/dev/null; kill $SIMPID 2>/dev/null; cleanup' EXIT
cd "$WORK" || exit 1
K() { "$BIN" --home "$WORK/home" --port1 "$WORK/radio" --bus-latency "$BUS_LATENCY" "$@" < /dev/null; }
LOG="$WORK/home/drives/B/FLEET.LOG"
log_lines() { [ -f "$LOG" ] && wc -l < "$LOG" || echo 0; }
s=473CFR0815A001

# The plan: the factory codeplug of the radio with a new timeout.
start_sim --serial $s --state "$WORK/radio.state"
cp "$WORK/radio.state" first.cpl
K export first.cpl -o plan.yaml || fail "export failed"
sed -i -e 's/timeout_timer: 60/timeout_timer: 99/' plan.yaml
grep -q "timeout_timer: 99" plan.yaml || fail "the plan was not edited: $(cat plan.yaml)"

# Started itself (not through K), so that the signal reaches it.
"$BIN" --home "$WORK/home" --port1 "$WORK/radio" --bus-latency "$BUS_LATENCY" apply plan.yaml --yes --next \
  < /dev/null > apply.out 2> apply.err &
APPLY=$!
for i in $(seq 900); do [ "$(log_lines)" -ge 1 ] && break; sleep 0.2; done
[ "$(log_lines)" = 1 ] || fail "no FLEET.LOG line for the radio: $(cat apply.err)"
for i in $(seq 100); do grep -q "waiting for the next radio" apply.err && break; sleep 0.1; done
kill -INT $APPLY
wait $APPLY; rc=$?
APPLY=
[ $rc = 130 ] || fail "apply after Ctrl-C: status $rc, $(cat apply.err)"
[ "$(grep -c "waiting for a radio" apply.err)" = 1 ] && grep -q "waiting for the next radio" apply.err ||
  fail "apply's waits: $(cat apply.err)"
grep -q "	$s	R40TSE2260_V	plan.yaml	programmed and verified; backup BACKUP" "$LOG" \
  || fail "no line for $s in FLEET.LOG: $(cat "$LOG")"
# The command line's backups are in BACKUP of the home.
ls "$WORK/home/BACKUP/$s"_* > /dev/null 2>&1 || fail "no backup of $s in the home: $(ls -R "$WORK/home")"
grep -q "R40TSE2260_V serial $s: programmed and verified" apply.out \
  || fail "apply said: $(cat apply.out) $(cat apply.err)"
# The radio holds the plan.
stop_sim
K export "$WORK/radio.state" -o now.yaml || fail "export of the radio failed"
grep -q "timeout_timer: 99" now.yaml || fail "the radio does not hold the plan: $(grep timeout now.yaml)"
echo PASS
