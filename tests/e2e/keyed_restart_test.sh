#!/bin/bash
# A radio keyed on the phase screen, the program killed outright (it cannot dekey), then
# started again and left at once: the new run dekeys the radio as soon as its port is open,
# before the title screen takes a key, and the marker the killed run left goes.
. "$(dirname "$0")/lib.sh"
SIM_QUIET= start_sim
LINE="\"$BIN\" --home \"$WORK/home\" --no-beep --bus-latency $BUS_LATENCY --port1 \"$WORK/radio\""
run_in_terminal "sh -c 'echo \$\$ > \"$WORK/pid\"; exec $LINE' 2> \"$WORK/err\""
tx_lines() { grep -E '^TX (ON|OFF)' "$WORK/sim.out"; }

wait_for "Press Any Key To Continue"
key Space
wait_for "MAIN MENU"
key F3
wait_for "F2  - Read Codeplug Data from Radio"
key F2
wait_for "Press Function Key F1-F10 to Select" 60
wait_for "F2  - Read Codeplug Data from Radio" 60
key F10
wait_for "MAIN MENU"
key F2
wait_for "F3  - Phase Modulator Alignment" 20
key F3
wait_for "TRANSMITTER IS...........OFF" 20
# F6 once the screen has told the radio its frequency (keys typed before are dropped).
n=100
while [ $n -gt 0 ] && ! grep -q '^FREQUENCY' "$WORK/sim.out"; do sleep 0.1; n=$((n - 1)); done
sleep 0.5
key F6
wait_for "TRANSMITTER IS...........ON" 20
tx_lines | tail -1 | grep -q '^TX ON' || fail "radio not keyed: $(tail -3 "$WORK/sim.out")"
[ -f "$WORK/home/TXKEYED.DTA" ] || fail "no marker while keyed"

# Killed outright: no dekey, the marker stays.
kill -KILL "$(cat "$WORK/pid")"
wait_for "SHELL PROMPT BACK" 20
tx_lines | tail -1 | grep -q '^TX ON' || fail "the kill dekeyed the radio?"
[ -f "$WORK/home/TXKEYED.DTA" ] || fail "the marker went with the killed run"

# Started again: dekeyed while the title waits, before any key.
run_in_terminal "$LINE 2> \"$WORK/err\""
wait_for "Press Any Key To Continue"
n=200
while [ $n -gt 0 ] && ! tx_lines | tail -1 | grep -q '^TX OFF'; do sleep 0.1; n=$((n - 1)); done
tx_lines | tail -1 | grep -q '^TX OFF' || fail "not dekeyed at the title: $(tail -3 "$WORK/sim.out")"
n=100
while [ $n -gt 0 ] && [ -f "$WORK/home/TXKEYED.DTA" ]; do sleep 0.1; n=$((n - 1)); done
[ ! -f "$WORK/home/TXKEYED.DTA" ] || fail "the marker stays after a confirmed dekey"
# And left at once.
key Space
wait_for "MAIN MENU"
wait_for "it is dekeyed now."
leave
tx_lines | tail -1 | grep -q '^TX OFF' || fail "keyed at the end: $(tail -3 "$WORK/sim.out")"
echo PASS
