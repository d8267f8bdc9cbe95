#!/bin/bash
# The edit cursor of a field shows on every terminal, also with the
# monochrome block cursor, and hides again when the program turns it off.
. "$(dirname "$0")/lib.sh"
cursor_flag() { tm display -p -t t '#{cursor_flag}'; }
for term in screen tmux-256color xterm-256color; do
  RUN_ENV="TERM=$term" RUN_ARGS="--mono"
  start
  wait_for "Press Any Key To Continue"
  tm send-keys -t t Space
  wait_for "MAIN MENU"
  [ "$(cursor_flag)" = 0 ] || fail "TERM=$term: cursor shown at the main menu"
  tm send-keys -t t F9
  wait_for "Enter Disk Drive Letter"
  n=20
  while [ $n -gt 0 ] && [ "$(cursor_flag)" != 1 ]; do sleep 0.1; n=$((n - 1)); done
  [ "$(cursor_flag)" = 1 ] || fail "TERM=$term: no cursor in the field being edited"
  [ "$(tm display -p -t t '#{cursor_x},#{cursor_y}')" = "30,9" ] \
    || fail "TERM=$term: cursor at $(tm display -p -t t '#{cursor_x},#{cursor_y}')"
  tm send-keys -t t F10
  wait_for "Press Function Key F1-F10"
  sleep 0.2
  [ "$(cursor_flag)" = 0 ] || fail "TERM=$term: cursor still shown after the setup screen"
  leave
  terminal_restored
  tm kill-server 2>/dev/null
done
echo PASS
