#!/bin/bash
# The subcommands of the real program over a pseudo-terminal served by
# kvr350-radiosim: read, check, show, program with its backup, diff, a
# silent radio, and the usage errors, as a script would use them.  One run
# over the line for each; what they do besides (programming what the radio
# holds already, "read -") is tried in process (tests/screens).
. "$(dirname "$0")/lib.sh"
trap 'kill $SIMPID 2>/dev/null; cleanup' EXIT
cd "$WORK" || exit 1
# A pseudo-terminal on a busy machine delivers echoes late, as USB adapters do.
KI() { "$BIN" --home "$WORK/home" --port1 "$WORK/radio" --bus-latency "$BUS_LATENCY" "$@"; }
K() { KI "$@" < /dev/null; }

start_sim --state "$WORK/radio.state"
K read a.cpl > out 2> err || fail "read: $(cat err)"
[ "$(stat -c %s a.cpl)" = 512 ] || fail "read wrote $(stat -c %s a.cpl) bytes"
grep -q "R40TSE2260_V, serial 473CFR0815A001" out || fail "read said: $(cat out)"
K check a.cpl > out || fail "check: $(cat out)"
[ "$(cat out)" = "a.cpl: ok (R40TSE2260_V, serial 473CFR0815A001)" ] || fail "check said: $(cat out)"
K show a.cpl | grep -q "^TRUNKED SYSTEM #3$" || fail "show has no system 3"
K show --json a.cpl > a.json || fail "show --json failed"
# Output that cannot be written fails; "-" is standard output and input.
for args in "show a.cpl" "show --json a.cpl" "check a.cpl"; do
  K $args > /dev/full 2> err; rc=$?
  [ $rc = 1 ] && grep -q "cannot write the output: No space left on device" err \
    || fail "'$args' into /dev/full: status $rc, $(cat err)"
done
KI check - < a.cpl > out || fail "check -: $(cat out)"
KI diff a.cpl - < a.cpl > out || fail "diff a.cpl -: $(cat out)"
# A FIFO or a device is never replaced by a file.
mkfifo fifo
K read fifo > out 2> err; rc=$?
[ $rc = 1 ] && [ -p fifo ] && grep -q "not a regular file" err || fail "read fifo: $rc $(cat err)"
# A device of its own (as root), so that a fault cannot replace /dev/null.
if mknod nulldev c 1 3 2> /dev/null; then
  K read nulldev > out 2> err; rc=$?
  [ $rc = 1 ] && [ -c nulldev ] || fail "read of a device: $rc $(cat err)"
fi
# /dev/null with standard input on it is not the program's own terminal.
"$BIN" --home "$WORK/home" --port1 /dev/null read n.cpl < /dev/null > out 2> err; rc=$?
[ $rc = 1 ] && ! grep -q "terminal this program runs on" err && grep -q "/dev/null" err \
  || fail "--port1 /dev/null: $rc $(cat err)"

# program: refused without --yes off a terminal, then done with it, on an
# archive that changes system 1's timeout.
K export a.cpl -o plan.yaml 2> err || fail "export: $(cat err)"
sed -i '0,/timeout_timer: 60/s//timeout_timer: 90/' plan.yaml
K import plan.yaml --onto a.cpl -o b.cpl 2> err || fail "import: $(cat err)"
K program b.cpl > out 2> err; rc=$?
[ $rc = 2 ] || fail "program without --yes: status $rc"
K program b.cpl --yes > out 2> err || fail "program: $(cat err)"
ls "$WORK"/home/BACKUP/473CFR0815A001_* > /dev/null 2>&1 || fail "no backup: $(cat err)"
grep -q "and verified; backup .* (2 of 10 blocks written)" out || fail "program said: $(cat out)"
# The radio's memory (its state file) is the archive programmed.
cmp -s b.cpl "$WORK/radio.state" || fail "the radio does not hold b.cpl: $(cmp b.cpl "$WORK/radio.state")"

# a byte no field holds
cp a.cpl c.cpl
printf '\x55' | dd of=c.cpl bs=1 seek=$((0x1F8)) conv=notrunc 2> /dev/null
K diff a.cpl c.cpl > out; rc=$?
[ $rc = 1 ] || fail "diff of a changed byte: status $rc"
[ "$(cat out)" = "byte 0x1F8" ] || fail "diff said: $(cat out)"
kill $SIMPID; wait $SIMPID 2>/dev/null

# The program's own simulated radio: a version padded as the radio's, and
# a memory kept across runs.
S() { "$BIN" --home "$WORK/home" --sim --sim-state "$WORK/s.state" "$@" < /dev/null; }
S --sim-model 3 check "$WORK/s.state" > out || fail "no state at start: $(cat out)"
S --sim-sw-version 2.0 read m3.cpl > out 2> err || fail "sim read: $(cat err)"
grep -q "R40TNG2260_V, serial .*, software 2.0$" out && ! grep -q "not supported" err \
  || fail "the lasting radio said: $(cat out) $(cat err)"
K diff m3.cpl "$WORK/s.state" > out || fail "the state is not the radio read: $(cat out)"

# a radio that does not answer: status 1, one line, no file
start_sim --fault 2
K read d.cpl > out 2> err; rc=$?
[ $rc = 1 ] || fail "read of a silent radio: status $rc"
[ "$(wc -l < err)" = 1 ] && grep -q "no response" err || fail "read of a silent radio said: $(cat err)"
[ ! -e d.cpl ] && [ -z "$(ls d.cpl.* 2>/dev/null)" ] || fail "a file was left: $(ls)"

# usage errors and the help
for args in "frob" "show" "read a.cpl b.cpl" "diff a.cpl"; do
  K $args > out 2> err; rc=$?
  [ $rc = 2 ] && [ "$(wc -l < err)" = 2 ] && [ "$(tail -1 err)" = "Try 'kvr350 --help'." ] \
    || fail "'$args': status $rc, $(cat err)"
done
"$BIN" --help | grep -q "kvr350 diff A B \[--json\]" || fail "--help lists no commands"
echo PASS
