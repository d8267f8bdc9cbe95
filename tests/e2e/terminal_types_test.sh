#!/bin/bash
# The terminal the program is given: a dumb one and an unknown type end at
# once with the program's own one-line message and status 2; NO_COLOR (set,
# not empty) shows the screen in the monochrome attributes, as --mono does.
. "$(dirname "$0")/lib.sh"
again() {
  tm kill-server 2>/dev/null
  rm -f "$WORK/status" "$WORK/stty.after"
}
refused() {  # TERM, then the message expected
  RUN_ENV="TERM=$1"
  start
  wait_exit
  [ "$(cat "$WORK/status")" = "status=2" ] || fail "TERM=$1: $(cat "$WORK/status")"
  screen | grep -qF -- "kvr350: $2" || fail "TERM=$1: no message '$2'"
  screen | grep -qi "error opening terminal" && fail "TERM=$1: the terminal library's own message"
  # one line of the 80 columns, then the shell's
  [ "$(screen | grep -v '^$' | grep -vc 'SHELL PROMPT BACK')" = 1 ] || fail "TERM=$1: not one line"
  terminal_restored
  again
}
refused dumb "the terminal 'dumb' cannot place the cursor"
refused kvr-no-such-terminal "unknown terminal type 'kvr-no-such-terminal' in TERM"

# colours of a colour installation file: the blue background
{ install_line 257; install_line 15 12 14 11 15 15 15 1; printf 'CBB\r\n'; install_line 1 2; } \
  > "$WORK/home/INSTALL.DTA"
# SGR codes of a colour (30-37, 40-47, bright, 256 colours); 39 and 49 are
# the terminal's own
colour_codes() {
  tm capture-pane -p -e -t t | grep -oE $'\e\\[[0-9;]*m' | tr -d $'\e[m' | tr ';' '\n' \
    | grep -cE '^([34][0-8]|9[0-7]|10[0-7])$'
}
for value in 1 ""; do
  RUN_ENV="NO_COLOR=$value"
  start
  wait_for "Press Any Key To Continue"
  tm send-keys -t t Space
  wait_for "MAIN MENU"
  if [ -n "$value" ]; then
    [ "$(colour_codes)" = 0 ] || fail "NO_COLOR=$value: colours shown"
    reverse_rows=$(tm capture-pane -p -e -t t | grep -n $'\e\[[0-9;]*7m' | cut -d: -f1 | tr '\n' ' ')
    [ "$reverse_rows" = "23 " ] || fail "NO_COLOR=$value: rows in reverse video: $reverse_rows"
  else
    [ "$(colour_codes)" -gt 0 ] || fail "NO_COLOR empty: no colours"
  fi
  leave
  terminal_restored
  again
done
echo PASS
