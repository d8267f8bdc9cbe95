#!/bin/bash
# The real program against its built-in simulated radio at bus speed: F3 opens
# the Get/Save/Program menu, F2 reads the radio with a moving scale, F7 saves
# the codeplug as TEST1 on the data drive with its backup copy, and F3 reads
# the file back.
. "$(dirname "$0")/lib.sh"
use_builtin_radio
# a backup drive of its own
sed -i 's/^CBB/CBC/' "$WORK/home/INSTALL.DTA"

start
wait_for "Press Any Key To Continue"
tm send-keys -t t Space
wait_for "F3  - Get/Save/Program Codeplug Data"
tm send-keys -t t F3
wait_for "F2  - Read Codeplug Data from Radio"
tm send-keys -t t F2
wait_for "Reading Codeplug Block" 20
# the scale moves while the blocks come in
wait_for "Reading Codeplug Block   3 of  8" 30
screen | grep -q "▒▒▒▒" || fail "scale not moving"
wait_for "Codeplug Read Complete" 40
wait_for "Press Function Key F1-F10 to Select" 10
screen | grep -q "Model: R40TSE2260_V" || fail "model header after the read"

tm send-keys -t t F7
wait_for "Name of Archive Disk File:"
tm send-keys -t t test1 Enter
wait_for "Writing Codeplug to Backup"
wait_for "F7  - Save Codeplug Data to Disk File" 10
[ "$(stat -c %s "$WORK/home/drives/B/TEST1" 2>/dev/null)" = 512 ] || fail "TEST1 on the data drive"
cmp -s "$WORK/home/drives/B/TEST1" "$WORK/home/drives/C/TEST1" || fail "backup copy differs"
ls "$WORK/home/drives/B" | grep -q '\$' && fail "temporary file left behind"

tm send-keys -t t F3
wait_for "Name of Codeplug file to Read"
tm send-keys -t t TEST1 Enter
wait_for "Codeplug Read Complete"
wait_for "F8  - Program System Data into Radio" 10
tm send-keys -t t F10
wait_for "MAIN MENU"
screen | grep -q "Model: R40TSE2260_V" || fail "model header after the menu"
leave
terminal_restored
echo PASS
