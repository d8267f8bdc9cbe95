#!/bin/bash
# Keys the main menu has no use for ring the bell, however the terminal sends
# them; on a terminal with only F1 to F4, Esc and a digit are F1 to F10 while
# Esc alone stays Esc, the sequences other terminals send are known, and an
# unknown one rings the bell.
. "$(dirname "$0")/lib.sh"
QUIET=
start
tm new-window -d -t t:1 'sleep 600'
bell() { tm display -p -t t:0 '#{window_bell_flag}'; }
clear_bell() { tm select-window -t t:1; tm select-window -t t:0; }
wait_for "Press Any Key To Continue"
tm send-keys -t t Space
wait_for "MAIN MENU"
sleep 0.3
clear_bell
for key in S-F2 S-F10 C-F1 M-F3 C-Left C-Right C-Up C-Down M-Up; do
  [ "$(bell)" = 0 ] || fail "bell before $key"
  tm send-keys -t t:0 "$key"
  n=30
  while [ $n -gt 0 ] && [ "$(bell)" != 1 ]; do sleep 0.1; n=$((n - 1)); done
  [ "$(bell)" = 1 ] || fail "no bell at $key"
  clear_bell
done
screen | grep -q "Press Function Key F1-F10 to Select" || fail "left the main menu"
leave
terminal_restored

tm kill-server 2>/dev/null
RUN_ENV="TERM=vt100"
start
tm new-window -d -t t:1 'sleep 600'
wait_for "Press Any Key To Continue"
tm send-keys -t t Space
wait_for "MAIN MENU"
tm send-keys -t t F3  # one of the four keys the terminal has
wait_for "F2  - Read Codeplug Data from Radio"
tm send-keys -t t Escape
wait_for "F9  - Setup Computer Configuration"
tm send-keys -t t Escape 9
wait_for "SETUP CONFIGURATION"
# Keys vt100 does not list, as other terminals send them: Home and End as
# VT220 and the Linux console do, F5 as xterm does; none of them is Esc.
sleep 0.3
clear_bell
tm send-keys -t t -H 1b 5b 31 7e 1b 5b 34 7e 1b 5b 31 35 7e
sleep 1
screen | grep -q "SETUP CONFIGURATION" || fail "a known sequence left the setup screen"
[ "$(bell)" = 0 ] || fail "bell at a known sequence"
# A sequence no key has rings the bell and is not Esc either.
tm send-keys -t t -H 1b 5b 39 39 7e
n=30
while [ $n -gt 0 ] && [ "$(bell)" != 1 ]; do sleep 0.1; n=$((n - 1)); done
[ "$(bell)" = 1 ] || fail "no bell at an unknown sequence"
sleep 1
screen | grep -q "SETUP CONFIGURATION" || fail "an unknown sequence left the setup screen"
tm send-keys -t t Escape  # leaves the setup screen once the pause is over
wait_for "F9  - Setup Computer Configuration"
tm send-keys -t t Escape 0
wait_for "Are You Sure"
tm send-keys -t t y
wait_exit
terminal_restored
echo PASS
