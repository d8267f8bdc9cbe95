#!/bin/bash
# A first start without INSTALL.DTA opens the setup screen before the title;
# full colour chosen there and saved with F8 colours the next start.
. "$(dirname "$0")/lib.sh"
rm -f "$WORK/home/INSTALL.DTA"
start
wait_for "SETUP CONFIGURATION"
screen | grep -q "VANTEXOR INC." && fail "title screen before the setup screen"
tm send-keys -t t BTab
tm send-keys -t t Down
wait_for "DISPLAY...FULL COLOR"
tm send-keys -t t F8
n=50
while [ $n -gt 0 ] && ! grep -q "CBB" "$WORK/home/INSTALL.DTA" 2>/dev/null; do sleep 0.1; n=$((n - 1)); done
want=$(printf '%14d' 15 12 14 11 15 15 15 1)
sed -n 2p "$WORK/home/INSTALL.DTA" | tr -d '\r' | grep -qxF "$want" || fail "colour line: $(sed -n 2p "$WORK/home/INSTALL.DTA")"
# The file is there before the save has ended: an F10 typed while it ends is
# dropped, as every key typed while the program is busy, so it is typed again.
for try in 1 2 3 4 5; do
  tm send-keys -t t F10
  n=30
  while [ $n -gt 0 ] && ! screen | grep -qF "Press Any Key To Continue"; do sleep 0.1; n=$((n - 1)); done
  [ $n -gt 0 ] && break
done
wait_for "Press Any Key To Continue"
tm send-keys -t t Space
wait_for "MAIN MENU"
leave

# the next start goes straight to the title and draws on blue
start
wait_for "Press Any Key To Continue"
tm send-keys -t t Space
wait_for "MAIN MENU"
tm capture-pane -p -e -t t | grep -q $'\e\[44m' || fail "main menu not on blue"
leave
terminal_restored
echo PASS
