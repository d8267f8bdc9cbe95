#!/bin/bash
# The commands of the real program against what comes from outside: Ctrl-C during the backup
# read of program (the radio untouched), a signal during its writes (the outcome told first),
# a FIFO that never writes, control bytes of an option, a port that is not there, and a binary
# codeplug asked onto the terminal.
. "$(dirname "$0")/lib.sh"
RUN=
trap '[ -n "$RUN" ] && kill $RUN 2>/dev/null; kill $SIMPID 2>/dev/null; cleanup' EXIT
cd "$WORK" || exit 1
K() { "$BIN" --home "$WORK/home" --port1 "$WORK/radio" --bus-latency "$BUS_LATENCY" "$@" < /dev/null; }
# The same in the background, started itself (not through K) so that a signal reaches it.
KB() {
  "$BIN" --home "$WORK/home" --port1 "$WORK/radio" --bus-latency "$BUS_LATENCY" "$@" < /dev/null > out 2> err &
  RUN=$!
}
# wait_line TEXT FILE: FILE has a line with TEXT.
wait_line() {
  for i in $(seq 600); do grep -qF -- "$1" "$2" 2>/dev/null && return 0; sleep 0.1; done
  fail "no '$1' in $2: $(tail -3 "$2")"
}

# A radio that tells what it is told, appended so that the log can be emptied between runs.
"$RADIOSIM" --link "$WORK/radio" --state "$WORK/radio.state" >> "$WORK/sim.out" 2> "$WORK/sim.err" &
SIMPID=$!
for i in $(seq 50); do [ -e "$WORK/radio" ] && break; sleep 0.1; done
[ -e "$WORK/radio" ] || fail "radiosim did not start: $(cat "$WORK/sim.err")"
# The radio's codeplug (its memory file; read over the line is cli_test.sh's) with system 1's
# timeout changed: programming writes it.
cp "$WORK/radio.state" a.cpl
K export a.cpl -o plan.yaml 2> err || fail "export: $(cat err)"
sed -i '0,/timeout_timer: 60/s//timeout_timer: 90/' plan.yaml
K import plan.yaml --onto a.cpl -o new.cpl 2> err && mv new.cpl a.cpl || fail "import: $(cat err)"

# program_signalled SIG LINE: program a.cpl, sent SIG once the radio has told LINE; rc its status.
program_signalled() {
  : > "$WORK/sim.out"
  KB program a.cpl --yes
  wait_line "$2" "$WORK/sim.out"
  kill -"$1" $RUN
  wait $RUN; rc=$?
  RUN=
}

# Ctrl-C once the pass is open, during the backup read: closed, nothing written, status 130.
cp "$WORK/radio.state" before.state
program_signalled INT "PROGRAMMING PASS OPEN"
[ $rc = 130 ] || fail "Ctrl-C during the backup read: status $rc, $(cat err)"
wait_line "PROGRAMMING PASS CLOSED" "$WORK/sim.out"
grep -q "^PROGRAM block" "$WORK/sim.out" && fail "written after Ctrl-C: $(cat "$WORK/sim.out")"
cmp -s before.state "$WORK/radio.state" || fail "the radio's memory changed"
grep -q "stopped before the first write; the radio was not changed" err || fail "said: $(cat err)"

# SIGTERM during the writes: the pass ends, then the outcome and the backup, then 143.
program_signalled TERM "PROGRAM block"
[ $rc = 143 ] || fail "SIGTERM during the writes: status $rc, $(cat err)"
grep -q "a.cpl: programmed into R40TSE2260_V serial 473CFR0815A001 and verified; backup $WORK/home/BACKUP/473CFR0815A001_" out \
  || fail "no outcome after SIGTERM: $(cat out) $(cat err)"
grep -q "the radio's codeplug was kept in $WORK/home/BACKUP/" err || fail "no backup told: $(cat err)"
stop_sim

# import from a FIFO nobody writes: it waits, and Ctrl-C ends it with 130.
mkfifo plan.fifo
"$BIN" --home "$WORK/home" import plan.fifo --onto a.cpl -o b.cpl < /dev/null > out 2> err &
RUN=$!
for i in $(seq 50); do grep -q fifo "/proc/$RUN/wchan" 2>/dev/null && break; sleep 0.1; done
kill -INT $RUN
wait $RUN; rc=$?
RUN=
[ $rc = 130 ] || fail "Ctrl-C on a FIFO: status $rc, $(cat err)"
[ ! -e b.cpl ] || fail "a file was written"

# Control bytes of an option reach the terminal escaped; a non-ASCII serial is refused.
"$BIN" --home "$WORK/home" --sim-model $'\e[2J\a' read x.cpl 2> err; rc=$?
[ $rc = 2 ] && ! grep -q $'[\e\a]' err && grep -qF "not '\\x1b[2J\\x07'" err || fail "--sim-model: $rc $(cat -v err)"
"$BIN" --home "$WORK/home" --sim-serial 'ÄÖ12' read x.cpl 2> err; rc=$?
[ $rc = 2 ] && grep -q "sim-serial wants at most 14 letters" err || fail "--sim-serial: $rc $(cat err)"

# A port that is not there is named with its number.
"$BIN" --home "$WORK/home" --port1 /nonexistent read x.cpl < /dev/null 2> err; rc=$?
[ $rc = 1 ] && grep -q "cannot open port 1, /nonexistent: No such device" err || fail "--port1: $rc $(cat err)"

# read - onto the terminal writes nothing there.
run_in_terminal "\"$BIN\" --home \"$WORK/home\" --sim read -"
wait_exit
grep -q "status=2" "$WORK/status" || fail "read - on a terminal: $(cat "$WORK/status")"
screen | grep -q "refusing to write a binary codeplug to the terminal" || fail "read - on a terminal"
echo PASS
