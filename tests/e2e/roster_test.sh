#!/bin/bash
# A trunking plan and a roster: the real program reads the roster and
# refuses one that gives two radios one ID before any radio is read.  What a
# roster does to radio after radio (apply --roster --next: each radio its own
# row, a stranger left alone, FLEET.LOG) is tried in process
# (tests/screens/apply_next_test.cpp, roster_test.cpp); apply over a line,
# in fleet_test.sh.
. "$(dirname "$0")/lib.sh"
trap 'kill $SIMPID 2>/dev/null; cleanup' EXIT
cd "$WORK" || exit 1
K() { "$BIN" --home "$WORK/home" --port1 "$WORK/radio" --bus-latency "$BUS_LATENCY" "$@" < /dev/null; }
LOG="$WORK/home/drives/B/FLEET.LOG"
log_lines() { [ -f "$LOG" ] && wc -l < "$LOG" || echo 0; }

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
grep -q "twice.csv is refused; no radio was read" err || fail "the refusal: $(cat err)"
[ "$(log_lines)" = 0 ] || fail "a refused roster reached FLEET.LOG: $(cat "$LOG")"

echo PASS
