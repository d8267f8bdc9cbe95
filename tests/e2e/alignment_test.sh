#!/bin/bash
# An alignment session on the real program against kvr350-radiosim, as a
# technician does it: read the radio, VCO screen, key, move, dekey, program
# the softpots; the alignment record on the data drive.  The radio dropping
# out while keyed: dekeyed once it is back.  Then SIGTERM with the
# transmitter keyed: the radio is dekeyed before the program ends.
. "$(dirname "$0")/lib.sh"
SIM_QUIET= start_sim
run_in_terminal "sh -c 'echo \$\$ > \"$WORK/pid\"; exec \"$BIN\" --home \"$WORK/home\" --no-beep --bus-latency 50 --port1 \"$WORK/radio\"' 2> \"$WORK/err\""
wait_gone() {
  local n=200
  while [ $n -gt 0 ]; do screen | grep -qF -- "$1" || return 0; sleep 0.1; n=$((n - 1)); done
  fail "still showing: $1"
}
tx_lines() { grep -E '^TX (ON|OFF)' "$WORK/sim.out"; }
# F6 on a screen that has just been entered, where nothing the radio prints
# tells that the screen is done telling it (its frequency unchanged): a key
# typed while the program is busy is dropped, so F6 again as long as the
# radio was not keyed by it.
key_on() {
  local keyed=$(tx_lines | grep -c '^TX ON') tries=10
  while [ $tries -gt 0 ]; do
    key F6
    local n=30
    while [ $n -gt 0 ]; do
      [ "$(tx_lines | grep -c '^TX ON')" -gt "$keyed" ] && { wait_for "TRANSMITTER IS...........ON" 20; return 0; }
      sleep 0.1; n=$((n - 1))
    done
    tries=$((tries - 1))
  done
  fail "F6 did not key the radio"
}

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
wait_for "F2  - VCO Alignment" 20
key F2
wait_for "TRANSMITTER IS...........OFF" 20
wait_told "FREQUENCY 806.0125 MHz (transmit)"  # the screen shows first; keys typed meanwhile are dropped
key F6
wait_for "TRANSMITTER IS...........ON" 20
tx_lines | tail -1 | grep -q '^TX ON 806.0125 MHz' || fail "radio not keyed: $(cat "$WORK/sim.out")"
# Up on the bandsplit while keyed: dekeyed first, with the warning.
key Up
wait_for "Your radio will be DEKEYED when you change the" 20
tx_lines | tail -1 | grep -q '^TX OFF' || fail "not dekeyed before the warning"
key Up
wait_gone "Your radio will be DEKEYED"
wait_told "FREQUENCY 810.7625 MHz (transmit)"  # the editor drops keys typed while the radio is told
key Up
wait_for "(1 - 4)..........3" 20
wait_told "FREQUENCY 815.5125 MHz (transmit)"
key F6
wait_for "TRANSMITTER IS...........ON" 20
key F10
wait_for "F8  - Program Softpots" 20
tx_lines | tail -1 | grep -q '^TX OFF' || fail "the screen left the radio keyed"
key F8
wait_for "Programming Complete." 90
grep -q '^PROGRAM block at 0x020, 16 bytes' "$WORK/sim.out" || fail "no softpot block: $(cat "$WORK/sim.out")"
grep -q '^PROGRAM block at 0x1D0, 16 bytes' "$WORK/sim.out" || fail "no KORB block"
LOG=$(ls "$WORK"/home/drives/B/ALIGN/*.LOG 2>/dev/null | head -1)
[ -n "$LOG" ] || fail "no alignment record"
grep -q 'VCO key, 815.5125 MHz' "$LOG" || fail "record: $(cat "$LOG")"
grep -q 'PROGRAM SOFTPOTS Programming Complete.' "$LOG" || fail "record: $(cat "$LOG")"
ls "$WORK"/home/drives/B/BACKUP/* > /dev/null 2>&1 || fail "no backup before programming"

# Keyed, and the radio drops out (the simulator stopped): the dekey is tried
# again until the radio, back, takes it; the status lines say so meanwhile.
wait_for "Press Function Key F1-F10 to Select" 20
key F2
wait_for "TRANSMITTER IS...........OFF" 20
key_on
kill -STOP $SIMPID
key Up
wait_for "RADIO MAY STILL BE TRANSMITTING!" 20
kill -CONT $SIMPID
wait_gone "RADIO MAY STILL BE TRANSMITTING!"
tx_lines | tail -1 | grep -q '^TX OFF' || fail "left keyed after the radio came back: $(tail -5 "$WORK/sim.out")"
key F10

# Keyed, then SIGTERM.
wait_for "Press Function Key F1-F10 to Select" 20
key F2
wait_for "TRANSMITTER IS...........OFF" 20
key_on
tx_lines | tail -1 | grep -q '^TX ON' || fail "not keyed for the signal"
kill -TERM "$(cat "$WORK/pid")"
wait_for "SHELL PROMPT BACK" 20
grep -q "status=143" "$WORK/status" || fail "status $(cat "$WORK/status")"
tx_lines | tail -1 | grep -q '^TX OFF' || fail "left keyed after SIGTERM: $(tail -5 "$WORK/sim.out")"
echo PASS
