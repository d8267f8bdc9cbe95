#!/bin/bash
# The real program against kvr350-radiosim on a pseudo-terminal: the port is
# found and programmed, the trace file names it, and the port is let go at
# exit.  Then the built-in simulated radio (--sim), as `make run` starts it.
. "$(dirname "$0")/lib.sh"
SIM_QUIET= start_sim
PTY=$(head -1 "$WORK/sim.out")
[ -e "$PTY" ] || fail "radiosim printed no terminal path: $(cat "$WORK/sim.err")"
[ "$(readlink "$WORK/radio")" = "$PTY" ] || fail "--link did not point at $PTY"

run_with() { run_in_terminal "\"$BIN\" --home \"$WORK/home\" --no-beep $*"; }

run_with --port1 "$WORK/radio" --trace "$WORK/trace.log"
wait_for "Press Any Key To Continue"
tm send-keys -t t Space
wait_for "F10 - Exit Radio Programmer - Return to DOS"
grep -q "port 1 ($WORK/radio): 952 baud, line control 0x1a" "$WORK/trace.log" \
  || fail "trace does not show the port: $(cat "$WORK/trace.log")"
leave
# The port was let go: a second program can take it now.
flock -n "$PTY" true || fail "port still held after exit"

run_with --sim
wait_for "Press Any Key To Continue"
tm send-keys -t t Space
wait_for "F10 - Exit Radio Programmer - Return to DOS"
tm send-keys -t t F2
wait_for "You must first read the codeplug before you can"
tm send-keys -t t Space
wait_for "F10 - Exit Radio Programmer - Return to DOS"
leave
echo PASS
