#!/bin/bash
# A trunking plan and a roster into three radios in one run: kvr350 apply
# --roster --next over a pseudo-terminal served by kvr350-radiosim, the radio
# program restarted with another serial number as the next radio, and a
# stranger (a serial the roster does not name) among them.  Each radio of the
# roster ends with its own individual IDs, the stranger's codeplug is as it
# was, and FLEET.LOG has a line for each.
. "$(dirname "$0")/lib.sh"
APPLY=
trap '[ -n "$APPLY" ] && kill $APPLY 2>/dev/null; kill $SIMPID 2>/dev/null; cleanup' EXIT
cd "$WORK" || exit 1
K() { "$BIN" --home "$WORK/home" --port1 "$WORK/radio" --bus-latency "$BUS_LATENCY" "$@" < /dev/null; }
LOG="$WORK/home/drives/B/FLEET.LOG"
log_lines() { [ -f "$LOG" ] && wc -l < "$LOG" || echo 0; }
# The next radio on the port, once the run has logged the one before.
next_radio() {
  local lines=$1 serial=$2
  for i in $(seq 900); do [ "$(log_lines)" -ge "$lines" ] && break; sleep 0.2; done
  [ "$(log_lines)" = "$lines" ] || fail "no FLEET.LOG line $lines: $(cat apply.err)"
  stop_sim
  [ -n "$serial" ] && start_sim --serial "$serial" --state "$serial.cpl"
}

# The plan: the factory codeplug (the radio's memory file as it starts) as a text.
start_sim --serial 473CFR0815A001 --state 473CFR0815A001.cpl
K export 473CFR0815A001.cpl -o plan.yaml || fail "export failed"
cat > roster.csv << 'EOF'
serial,systems.1.general.individ_id,systems.2.general.individ_id,systems.3.general.individ_id
473CFR0815A001,012,130,00A
473CFR0815B002,013,131,00B
"473CFR0815C003",014,132,00C
EOF

# A roster that gives two radios one ID is refused before any radio is read.
sed 's/^473CFR0815B002,013/473CFR0815B002,012/' roster.csv > twice.csv
K apply plan.yaml --roster twice.csv --yes > /dev/null 2> err && fail "a duplicate ID was taken"
grep -q "twice.csv: row 3, column 2 (systems.1.general.individ_id): individual ID 012" err \
  || fail "the refusal: $(cat err)"
[ "$(log_lines)" = 0 ] || fail "a refused roster reached FLEET.LOG: $(cat "$LOG")"

"$BIN" --home "$WORK/home" --port1 "$WORK/radio" --bus-latency "$BUS_LATENCY" \
  apply plan.yaml --roster roster.csv --yes --next < /dev/null > apply.out 2> apply.err &
APPLY=$!
next_radio 1 473STRANGER999
cp 473STRANGER999.cpl stranger-before.cpl
next_radio 2 473CFR0815B002
next_radio 3 473CFR0815C003
next_radio 4 ""
kill -INT $APPLY
wait $APPLY; rc=$?
APPLY=
[ $rc = 130 ] || fail "apply after Ctrl-C: status $rc, $(cat apply.err)"

grep -q "	473STRANGER999	R40TSE2260_V	plan.yaml	not in the roster; left untouched" "$LOG" \
  || fail "no line for the stranger in FLEET.LOG: $(cat "$LOG")"
grep -q "serial 473STRANGER999: not in the roster" apply.err || fail "apply said: $(cat apply.err)"
cmp -s 473STRANGER999.cpl stranger-before.cpl || fail "the stranger's codeplug changed"
row=2
for s in 473CFR0815A001 473CFR0815B002 473CFR0815C003; do
  grep -q "	$s	R40TSE2260_V	plan.yaml	programmed and verified; roster row $row; backup" "$LOG" \
    || fail "no line for $s in FLEET.LOG: $(cat "$LOG")"
  K export "$s.cpl" -o "$s.yaml" || fail "export of $s failed"
  want=$(sed -n "${row}p" roster.csv | tr -d '"' | cut -d, -f2- | tr , ' ')
  got=$(sed -n 's/^ *individ_id: "\([0-9A-F]*\)".*/\1/p' "$s.yaml" | tr '\n' ' ')
  [ "$got" = "$want " ] || fail "$s holds individual IDs $got, not $want"
  grep -q "serial: \"$s\"" "$s.yaml" || fail "$s's serial: $(grep serial "$s.yaml")"
  row=$((row + 1))
done
echo PASS
