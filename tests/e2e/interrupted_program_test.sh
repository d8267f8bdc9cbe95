#!/bin/bash
# Ctrl-C and a second Ctrl-C while F8 writes into the simulated radio: the
# pass goes on to its end with "Finishing radio write. Please wait." on the
# status line, then the program ends as for Ctrl-C with the terminal
# restored.
. "$(dirname "$0")/lib.sh"
use_builtin_radio
# The radio's codeplug as an archive on the data drive: its memory file, made as the program
# starts (reading it over the line is xfer_files_test.sh's).
"$BIN" --home "$WORK/home" --sim-state "$WORK/radio.state" check "$WORK/radio.state" > /dev/null ||
  fail "no memory file of the radio"
cp "$WORK/radio.state" "$WORK/home/drives/B/RADIO"

# Ctrl-C goes to the whole foreground group: the shell that runs the program
# must outlive it to record its status.
RUN_PRELUDE="trap : INT" run_in_terminal "\"$BIN\" --home \"$WORK/home\" --no-beep --sim-state \"$WORK/radio.state\""
wait_for "Press Any Key To Continue"
tm send-keys -t t Space
wait_for "F3  - Get/Save/Program Codeplug Data"
tm send-keys -t t F3
wait_for "F2  - Read Codeplug Data from Radio"
tm send-keys -t t F3
wait_for "Name of Codeplug file to Read" 10
tm send-keys -t t RADIO Enter
wait_for "Codeplug Read Complete" 60
wait_for "Press Function Key F1-F10 to Select" 10
tm send-keys -t t F8
wait_for "Radio's codeplug kept in" 60
tm send-keys -t t C-c
wait_for "Finishing radio write. Please wait." 10
tm send-keys -t t C-c
screen | grep -q "SHELL PROMPT BACK" && fail "ended during the pass"
wait_for "Verifying Codeplug Data" 60
wait_exit_long() {
  local n=600
  while [ $n -gt 0 ] && [ ! -f "$WORK/stty.after" ]; do sleep 0.1; n=$((n - 1)); done
  [ -f "$WORK/stty.after" ] || fail "program did not end after the pass"
}
wait_exit_long
grep -q "status=130" "$WORK/status" || fail "exit status $(cat "$WORK/status")"
terminal_restored
echo PASS
