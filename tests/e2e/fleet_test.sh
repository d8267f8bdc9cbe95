#!/bin/bash
# A trunking plan into two radios in one run: kvr350 apply --next over a
# pseudo-terminal served by kvr350-radiosim, the radio program restarted
# with another serial number as the next radio.  Each radio ends with the
# plan's systems and its own serial number and softpots, FLEET.LOG has a
# line for each, and Ctrl-C between radios ends the run.
. "$(dirname "$0")/lib.sh"
APPLY=
trap '[ -n "$APPLY" ] && kill $APPLY 2>/dev/null; kill $SIMPID 2>/dev/null; cleanup' EXIT
cd "$WORK" || exit 1
K() { "$BIN" --home "$WORK/home" --port1 "$WORK/radio" --bus-latency "$BUS_LATENCY" "$@" < /dev/null; }
LOG="$WORK/home/drives/B/FLEET.LOG"
log_lines() { [ -f "$LOG" ] && wc -l < "$LOG" || echo 0; }

# The plan: the factory codeplug of radio 1 with a new timeout and fleet,
# and softpots that are not any radio's.
start_sim --serial 473CFR0815A001
K read first.cpl > /dev/null 2> err || fail "read: $(cat err)"
K export first.cpl -o plan.yaml || fail "export failed"
sed -i -e 's/timeout_timer: 60/timeout_timer: 99/' -e 's/^  phase: [0-9]*/  phase: 1/' plan.yaml
grep -q "timeout_timer: 99" plan.yaml || fail "the plan was not edited: $(cat plan.yaml)"

# Started itself (not through K), so that the signal reaches it.
"$BIN" --home "$WORK/home" --port1 "$WORK/radio" --bus-latency "$BUS_LATENCY" apply plan.yaml --yes --next \
  < /dev/null > apply.out 2> apply.err &
APPLY=$!
for i in $(seq 900); do [ "$(log_lines)" -ge 1 ] && break; sleep 0.2; done
[ "$(log_lines)" = 1 ] || fail "no FLEET.LOG line for radio 1: $(cat apply.err)"
stop_sim
start_sim --serial 473CFR0815B002
for i in $(seq 900); do [ "$(log_lines)" -ge 2 ] && break; sleep 0.2; done
[ "$(log_lines)" = 2 ] || fail "no FLEET.LOG line for radio 2: $(cat apply.err)"
sleep 1
kill -INT $APPLY
wait $APPLY; rc=$?
APPLY=
[ $rc = 130 ] || fail "apply after Ctrl-C: status $rc, $(cat apply.err)"
# The first radio is awaited as a radio, the second as the next.
[ "$(grep -c "waiting for a radio" apply.err)" = 1 ] && grep -q "waiting for the next radio" apply.err ||
  fail "apply's waits: $(cat apply.err)"
for s in 473CFR0815A001 473CFR0815B002; do
  grep -q "	$s	R40TSE2260_V	plan.yaml	programmed and verified; backup BACKUP" "$LOG" \
    || fail "no line for $s in FLEET.LOG: $(cat "$LOG")"
  # The command line's backups are in BACKUP of the home.
  ls "$WORK/home/BACKUP/$s"_* > /dev/null 2>&1 || fail "no backup of $s in the home: $(ls -R "$WORK/home")"
  grep -q "R40TSE2260_V serial $s: programmed and verified" apply.out \
    || fail "apply said: $(cat apply.out) $(cat apply.err)"
done

# Radio 2 holds the plan's systems with its own serial number and softpots.
K read second.cpl > /dev/null 2> err || fail "read of radio 2: $(cat err)"
K export second.cpl -o second.yaml || fail "export of radio 2 failed"
systems() { sed -n '/^systems:/,/^softpots:/p' "$1"; }
[ "$(systems second.yaml)" = "$(systems plan.yaml)" ] \
  || fail "radio 2's systems differ: $(diff <(systems plan.yaml) <(systems second.yaml))"
grep -q 'serial: "473CFR0815B002"' second.yaml || fail "radio 2's serial: $(grep serial second.yaml)"
grep -q "^  phase: 1 " second.yaml && fail "radio 2 took the plan's softpots"
stop_sim
echo PASS
