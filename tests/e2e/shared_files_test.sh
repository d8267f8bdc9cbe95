#!/bin/bash
# The files beside the radio when several runs share them: six applies at
# once into one home that none of them has made yet (six FLEET.LOG lines,
# six backups), two simulated radios on one state file (the second
# refuses), and the commands that need no home working without one and
# making none.
. "$(dirname "$0")/lib.sh"
PIDS=
trap 'for p in $PIDS; do kill $p 2>/dev/null; done; cleanup' EXIT
cd "$WORK" || exit 1

# A factory codeplug: what a radio's new state file holds.
"$RADIOSIM" --quiet --state "$WORK/factory.cpl" --link "$WORK/radio0" > sim0.out 2> sim0.err &
PIDS="$PIDS $!"
for i in $(seq 50); do [ -s sim0.out ] && break; sleep 0.1; done
[ "$(stat -c %s factory.cpl 2>/dev/null)" = 512 ] || fail "no state file: $(cat sim0.err)"

# Another radio on the same state file is refused, the first one untouched.
timeout 10 "$RADIOSIM" --quiet --state "$WORK/factory.cpl" > sim1.out 2> sim1.err; rc=$?
[ $rc != 0 ] && [ $rc != 124 ] && grep -q "factory.cpl is in use by another simulated radio" sim1.err \
  || fail "a second radio on one state file: status $rc, $(cat sim1.err)"
kill -0 "${PIDS##* }" || fail "the first radio ended"

# The commands that need no home, with none to be told and with one that is
# not there: they work and make nothing.
mkdir empty
NOHOME() { env -u HOME -u KVR350_HOME -u XDG_DATA_HOME "$BIN" "$@" < /dev/null; }
EMPTY() { HOME="$WORK/empty" "$BIN" "$@" < /dev/null; }
for run in NOHOME EMPTY; do
  $run check factory.cpl > out 2> err || fail "$run check: $(cat err)"
  $run show factory.cpl > out 2> err || fail "$run show: $(cat err)"
  $run diff factory.cpl factory.cpl > out 2> err || fail "$run diff: $(cat err)"
  $run export factory.cpl -o plan.yaml 2> err || fail "$run export: $(cat err)"
  $run import plan.yaml --onto factory.cpl -o again.cpl 2> err || fail "$run import: $(cat err)"
  cmp -s factory.cpl again.cpl || fail "$run import gave other bytes"
done
[ -z "$(ls -A empty)" ] || fail "a home was made: $(ls -AR empty)"

# Six radios programmed at once from one plan into one home made on first
# use: every run ends well and logs its line.
sed -i -e 's/timeout_timer: 60/timeout_timer: 99/' plan.yaml
grep -q "timeout_timer: 99" plan.yaml || fail "the plan was not edited"
for i in 1 2 3 4 5 6; do
  "$RADIOSIM" --quiet --serial "473CFR0815A00$i" --link "$WORK/radio$i" > "sim$i.out" 2> "sim$i.err" &
  PIDS="$PIDS $!"
done
for i in 1 2 3 4 5 6; do
  for n in $(seq 50); do [ -e "$WORK/radio$i" ] && break; sleep 0.1; done
  [ -e "$WORK/radio$i" ] || fail "radio $i did not start: $(cat "sim$i.err")"
done
APPLIES=
for i in 1 2 3 4 5 6; do
  KVR350_HOME="$WORK/shop" "$BIN" --port1 "$WORK/radio$i" --bus-latency "$BUS_LATENCY" apply plan.yaml --yes \
    < /dev/null > "apply$i.out" 2> "apply$i.err" &
  APPLIES="$APPLIES $!"
done
PIDS="$PIDS $APPLIES"
i=0
for p in $APPLIES; do
  i=$((i + 1))
  wait "$p" || fail "apply $i: status $?, $(cat "apply$i.out" "apply$i.err")"
done
LOG="$WORK/shop/drives/B/FLEET.LOG"
[ "$(wc -l < "$LOG")" = 6 ] || fail "FLEET.LOG: $(cat "$LOG")"
for i in 1 2 3 4 5 6; do
  [ "$(grep -c "	473CFR0815A00$i	R40TSE2260_V	plan.yaml	programmed and verified; backup " "$LOG")" = 1 ] \
    || fail "no line for radio $i: $(cat "$LOG")"
  [ "$(ls "$WORK/shop/BACKUP/473CFR0815A00${i}"_* | wc -l)" = 1 ] || fail "backups of radio $i: $(ls "$WORK/shop/BACKUP")"
done
echo PASS
