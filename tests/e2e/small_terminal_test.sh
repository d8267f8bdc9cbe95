#!/bin/bash
# A terminal smaller than 80x25 gets a clear message; the program goes on
# when the terminal grows.
. "$(dirname "$0")/lib.sh"
start 70 20
wait_for "needs a terminal of at least 80 x 25"
tm resize-window -t t -x 80 -y 25
wait_for "Press Any Key To Continue"
tm send-keys -t t Space
wait_for "MAIN MENU"
# an idle main menu uses no measurable CPU
pid=$(pgrep -f "^$BIN --home $WORK/home" | head -1)
t0=$(awk '{print $14 + $15}' /proc/$pid/stat)
sleep 2
t1=$(awk '{print $14 + $15}' /proc/$pid/stat)
[ $((t1 - t0)) -le 2 ] || fail "idle main menu used $((t1 - t0)) ticks of CPU in 2 s"
tm send-keys -t t F10
wait_for "Are You Sure"
tm send-keys -t t Y
wait_exit
terminal_restored
echo PASS
