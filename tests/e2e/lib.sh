# Shared pieces of the terminal tests: a tmux server of our own, a working
# directory prepared like `make run` does, and screen polling.
set -u
BIN=$(readlink -f "$1")
DATA=$(readlink -f "$2")
RADIOSIM="$(dirname "$BIN")/kvr350-radiosim"  # for the ports, whatever BIN becomes
WORK=$(mktemp -d)
SOCK="$WORK/tmux.sock"
export TERM=xterm-256color
# The extra time the command tests allow each echo and character gap: with the sanitizers and
# the whole suite at once, a pseudo-terminal's echo can come well after a real line's.
BUS_LATENCY=100
# tmux on our own server.  A server that is still exiting (after
# kill-server, or when its last session was killed) refuses a new session,
# which is then tried again.
tm() {
  [ "$1" = new-session ] || { tmux -S "$SOCK" "$@"; return; }
  local n=100
  until tmux -S "$SOCK" "$@" 2> "$WORK/tmux.err"; do
    tmux -S "$SOCK" has-session -t t 2>/dev/null && return 0
    n=$((n - 1))
    [ $n -gt 0 ] || { echo "FAIL: tmux: $(cat "$WORK/tmux.err")"; exit 1; }
    sleep 0.1
  done
}
cleanup() {
  tm kill-server 2>/dev/null
  [ -z "${PORT_PID:-}" ] || kill "$PORT_PID" 2>/dev/null
  [ -z "${SIMPID:-}" ] || kill "$SIMPID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
# A user of our own: the program's default home is under it, so nothing is
# read from or left in the home of whoever runs the tests.
export HOME="$WORK/user"
unset KVR350_HOME XDG_DATA_HOME
mkdir -p "$HOME"
mkdir -p "$WORK/home/HELP"
for d in A B C D E; do mkdir -p "$WORK/home/drives/$d"; done
cp "$DATA/flines.dta" "$WORK/home/"
# the default settings, so the program starts at the title (without the file
# it opens the setup screen first)
install_line() { for v in "$@"; do printf '%14d' "$v"; done; printf '\r\n'; }
{ install_line 257; install_line 7 12 7 15 15 15 15 0; printf 'CBB\r\n'; install_line 1 2; } \
  > "$WORK/home/INSTALL.DTA"
fail() {
  echo "FAIL: $*"; echo "--- screen ---"; tm capture-pane -p -t t 2>/dev/null
  # What the terminal's shell got to, for a screen that shows nothing.
  echo "--- run: $([ -f "$WORK/stty.before" ] && echo started) $(cat "$WORK/status" 2>/dev/null)"
  ps -o pid,stat,etime,args -u "$(id -u)" 2>/dev/null | grep -F -- "$WORK" | grep -v grep
  exit 1
}
screen() { tm capture-pane -p -t t; }
# wait_for TEXT [seconds]: generous by default, as a loaded machine may be
# slow to start the program
wait_for() {
  local n=$(( ${2:-60} * 10 ))
  while [ $n -gt 0 ]; do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1; n=$((n - 1))
  done
  fail "timed out waiting for: $1"
}
# wait_told LINE [COUNT] [seconds]: kvr350-radiosim has printed LINE (to
# $WORK/sim.out) COUNT times, so the radio has been told it; what a screen
# tells the radio it may not print (nothing changed), so a moment more.
wait_told() {
  local n=$(( ${3:-20} * 10 ))
  while [ $n -gt 0 ]; do
    [ "$(grep -cxF -- "$1" "$WORK/sim.out" 2>/dev/null)" -ge "${2:-1}" ] && { sleep 0.5; return 0; }
    sleep 0.1; n=$((n - 1))
  done
  fail "the radio was not told: $1 ($(tail -3 "$WORK/sim.out"))"
}
# The radio ports of the program: port 1 a pseudo-terminal of this test's own
# (a simulated radio on it), port 2 a name that is not there; so no device of
# the computer is taken, and tests side by side never hold one port between
# them.  Sets PORT_ARGS; a test's own --port1 after them wins.
own_ports() {
  PORT_ARGS="--port1 $WORK/port1 --port2 $WORK/port2"
  [ -n "${PORT_PID:-}" ] && return 0
  "$RADIOSIM" --quiet --link "$WORK/port1" > /dev/null 2> "$WORK/port1.err" &
  PORT_PID=$!
  local n=100
  while [ $n -gt 0 ] && [ ! -e "$WORK/port1" ]; do sleep 0.1; n=$((n - 1)); done
  [ -e "$WORK/port1" ] || fail "no pseudo-terminal for port 1: $(cat "$WORK/port1.err")"
}
# run_in_terminal LINE [COLS] [ROWS]: a new 80x25 terminal whose shell, in
# RUN_DIR (the home), runs RUN_PRELUDE (such as `trap : INT`) and then LINE
# (a line of sh: the program with its options) and records its exit status
# and the terminal modes before and after; the terminal of a run before
# goes, and with it what that run recorded.
run_in_terminal() {
  tm kill-server 2>/dev/null
  rm -f "$WORK/status" "$WORK/stty.before" "$WORK/stty.after"
  cat > "$WORK/run.sh" <<EOS
cd "${RUN_DIR:-$WORK/home}"
${RUN_PRELUDE:-}
stty -a > "$WORK/stty.before"
$1
echo "status=\$?" > "$WORK/status"
stty -a > "$WORK/stty.after"
echo "SHELL PROMPT BACK"
sleep 600
EOS
  tm new-session -d -s t -x "${2:-80}" -y "${3:-25}" "sh $WORK/run.sh"
}
# start [COLS] [ROWS]: the program in a new terminal (run_in_terminal), on
# this test's own ports; RUN_ENV (assignments such as TERM=vt100) and
# RUN_ARGS (options) go on its command line, QUIET= lets it ring the bell
# and RUN_HOME= leaves --home out
start() {
  local home_option="--home $WORK/home"
  [ -n "${RUN_HOME-x}" ] || home_option=""
  own_ports
  run_in_terminal "${RUN_ENV:-} \"$BIN\" $home_option $PORT_ARGS ${QUIET---no-beep} ${RUN_ARGS:-}" "$@"
}
# BIN becomes the program with its built-in simulated radio on port 1.
use_builtin_radio() {
  local real="$BIN"
  BIN="$WORK/kvr350-sim"
  printf '#!/bin/sh\nexec "%s" --sim "$@"\n' "$real" > "$BIN"
  chmod +x "$BIN"
}
# key KEY...: typed, then a moment for the program to take it.
key() { tm send-keys -t t "$@"; sleep 0.3; }
# leave: F10 and Y from the main menu; the program ends with status 0.
leave() {
  tm send-keys -t t F10
  wait_for "Are You Sure You Wish To Exit?"
  tm send-keys -t t y
  wait_exit
  grep -q "status=0" "$WORK/status" || fail "exit status $(cat "$WORK/status")"
}
wait_exit() {
  local n=300
  while [ $n -gt 0 ] && [ ! -f "$WORK/stty.after" ]; do sleep 0.1; n=$((n - 1)); done
  [ -f "$WORK/stty.after" ] || fail "program did not end"
}
terminal_restored() {
  diff <(tr ' ' '\n' < "$WORK/stty.before" | grep -E '^-?(echo|icanon|isig|icrnl|opost)$') \
       <(tr ' ' '\n' < "$WORK/stty.after" | grep -E '^-?(echo|icanon|isig|icrnl|opost)$') >/dev/null \
    || fail "terminal modes not restored: $(cat "$WORK/stty.after")"
}

# A kvr350-radiosim of this test's own on $WORK/radio (its options after the
# link; quiet unless SIM_QUIET= is given), its pid in SIMPID, what it prints
# in $WORK/sim.out; stop_sim ends it.
SIMPID=
start_sim() {
  [ -x "$RADIOSIM" ] || fail "no radiosim program at $RADIOSIM"
  rm -f "$WORK/sim.out" "$WORK/radio"
  "$RADIOSIM" ${SIM_QUIET---quiet} --link "$WORK/radio" "$@" > "$WORK/sim.out" 2> "$WORK/sim.err" &
  SIMPID=$!
  for i in $(seq 50); do [ -s "$WORK/sim.out" ] && break; sleep 0.1; done
  [ -e "$WORK/radio" ] || fail "radiosim did not start: $(cat "$WORK/sim.err")"
}
stop_sim() { kill $SIMPID; wait $SIMPID 2>/dev/null; }
