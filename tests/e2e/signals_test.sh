#!/bin/bash
# SIGINT, SIGTERM, SIGHUP and SIGQUIT (Ctrl-\, no core dump) end the program
# and leave the terminal as found.
. "$(dirname "$0")/lib.sh"
for sig in INT TERM HUP QUIT; do
  start
  wait_for "Press Any Key To Continue"
  tm send-keys -t t Space
  wait_for "MAIN MENU"
  pkill -"$sig" -f "^$BIN --home $WORK/home" || fail "no program to signal"
  wait_exit
  terminal_restored
  case $sig in INT) want=130 ;; TERM) want=143 ;; HUP) want=129 ;; QUIT) want=131 ;; esac
  grep -q "status=$want" "$WORK/status" || fail "SIG$sig: $(cat "$WORK/status")"
done
echo PASS
