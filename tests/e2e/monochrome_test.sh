#!/bin/bash
# --mono with a colour installation file: the blue background is not turned
# into reverse video; only what is drawn black on white is.
. "$(dirname "$0")/lib.sh"
{ install_line 257; install_line 15 12 14 11 15 15 15 1; printf 'CBB\r\n'; install_line 1 2; } \
  > "$WORK/home/INSTALL.DTA"
RUN_ARGS="--mono"
start
wait_for "Press Any Key To Continue"
tm send-keys -t t Space
wait_for "MAIN MENU"
reverse_rows=$(tm capture-pane -p -e -t t | grep -n $'\e\[[0-9;]*7m' | cut -d: -f1 | tr '\n' ' ')
# the legend's head line is the one row drawn in reverse
[ "$reverse_rows" = "23 " ] || fail "rows in reverse video: $reverse_rows"
leave
terminal_restored
echo PASS
