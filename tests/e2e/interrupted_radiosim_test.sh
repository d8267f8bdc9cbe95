#!/bin/bash
# Ctrl-C while F8 writes an edited codeplug into kvr350-radiosim over a real
# pseudo-terminal: the pass runs to its end and the program ends as for
# Ctrl-C; the radio then holds exactly the archive saved before.
. "$(dirname "$0")/lib.sh"
# The radio's codeplug as an archive on the data drive (its memory file; read over the line is
# what xfer_files_test.sh and cli_test.sh do).
start_sim --state "$WORK/radio.state"
cp "$WORK/radio.state" "$WORK/home/drives/B/RADIO"
RUN_PRELUDE="trap : INT" \
  run_in_terminal "\"$BIN\" --home \"$WORK/home\" --no-beep --bus-latency 50 --port1 \"$WORK/radio\" 2> \"$WORK/err\""

wait_for "Press Any Key To Continue"
key Space
wait_for "MAIN MENU"
key F3
wait_for "F2  - Read Codeplug Data from Radio"
key F3
wait_for "Name of Codeplug file to Read" 10
key R A D I O
key Enter
wait_for "Codeplug Read Complete" 60
wait_for "Press Function Key F1-F10 to Select" 10
key F10
wait_for "MAIN MENU"
# Edit system 1's system ID on the general screen and confirm it.
key F4
wait_for "F2  - General System Features"
key F2
wait_for "SYSTEM ID......" 10
key Tab
key Tab
key 2 A 0 8
key Enter
key F10
wait_for "PRESS Y TO CONFIRM CHANGES;" 10
key y
wait_for "F2  - General System Features" 10
key F10
wait_for "MAIN MENU"
# Save it, then program it and press Ctrl-C while the blocks are written.
key F3
wait_for "F7  - Save Codeplug Data to Disk File"
key F7
wait_for "Name of Archive Disk File:" 10
key E D I T E D
key Enter
n=300
while [ $n -gt 0 ] && [ ! -s "$WORK/home/drives/B/EDITED" ]; do sleep 0.1; n=$((n - 1)); done
[ -s "$WORK/home/drives/B/EDITED" ] || fail "no archive saved"
wait_for "F8  - Program System Data into Radio" 30
sleep 1
key F8
wait_for "Radio's codeplug kept in" 60
key C-c
wait_for "Finishing radio write. Please wait." 10
n=900
while [ $n -gt 0 ] && ! grep -q status= "$WORK/status" 2>/dev/null; do sleep 0.1; n=$((n - 1)); done
grep -q "status=130" "$WORK/status" 2>/dev/null || fail "exit status $(cat "$WORK/status" 2>/dev/null)"

# The radio's memory (its state file, kept as it changes): the programmed part equals the
# archive, and the edit is in it.
stop_sim
cmp -i 48 -n 400 "$WORK/home/drives/B/EDITED" "$WORK/radio.state" || fail "the radio differs from the archive"
"$BIN" show "$WORK/radio.state" | grep -q "2A08" || fail "the edit is not in the radio"
echo PASS
