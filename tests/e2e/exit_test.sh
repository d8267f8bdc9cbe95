#!/bin/bash
# The real program in a terminal: title, main menu with its frame, exit with
# F10 and Y back to a sane shell prompt.
. "$(dirname "$0")/lib.sh"
start
wait_for "Press Any Key To Continue"
tm send-keys -t t Space
wait_for "F10 - Exit Radio Programmer - Return to DOS"
screen | grep -q "╔═══" || fail "frame not drawn in box characters"
screen | grep -q "╙───" || fail "bottom line of the frame"
leave
terminal_restored
echo PASS
