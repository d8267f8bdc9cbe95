#!/bin/bash
# The real program against kvr350-radiosim on a pseudo-terminal: the port is
# found and programmed, the trace file names it, and the port is let go at
# exit.  Then the built-in simulated radio (--sim), as `make run` starts it.
. "$(dirname "$0")/lib.sh"
SIM="$(dirname "$BIN")/kvr350-radiosim"
[ -x "$SIM" ] || fail "no radiosim program at $SIM"
"$SIM" --link "$WORK/radio" > "$WORK/sim.out" 2> "$WORK/sim.err" &
SIMPID=$!
trap 'kill $SIMPID 2>/dev/null; cleanup' EXIT
for i in $(seq 50); do [ -s "$WORK/sim.out" ] && break; sleep 0.1; done
PTY=$(head -1 "$WORK/sim.out")
[ -e "$PTY" ] || fail "radiosim printed no terminal path: $(cat "$WORK/sim.err")"
[ "$(readlink "$WORK/radio")" = "$PTY" ] || fail "--link did not point at $PTY"

run_with() {
  cat > "$WORK/run.sh" <<EOS
cd "$WORK/home"
"$BIN" --home "$WORK/home" --no-beep $*
echo "status=\$?" > "$WORK/status"
echo "SHELL PROMPT BACK"
sleep 600
EOS
  rm -f "$WORK/status"
  tm kill-session -t t 2>/dev/null
  tm new-session -d -s t -x 80 -y 25 "sh $WORK/run.sh"
}
leave() {
  tm send-keys -t t F10
  wait_for "Are You Sure You Wish To Exit?"
  tm send-keys -t t y
  wait_for "SHELL PROMPT BACK"
  grep -q "status=0" "$WORK/status" || fail "exit status $(cat "$WORK/status")"
}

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
