#!/bin/bash
# Without a UTF-8 locale the frame and the progress scale are drawn with the
# terminal's line-drawing set (shown here as its letters: q a line, a shade).
. "$(dirname "$0")/lib.sh"
use_builtin_radio
RUN_ENV="LANG=C LC_ALL=C"
start
wait_for "Press Any Key To Continue"
tm send-keys -t t Space
wait_for "MAIN MENU"
screen | head -1 | grep -qxE 'lq{39}wq{38}k' || fail "frame of the main menu"
screen | sed -n 6p | grep -qxE 'tq{39}vq{38}u' || fail "frame below the title"
tm capture-pane -p -e -t t | head -1 | grep -q $'\x0e' || fail "frame not in the line-drawing set"
tm send-keys -t t F3
wait_for "F2  - Read Codeplug Data from Radio"
tm send-keys -t t F2
wait_for "Reading Codeplug Block   3 of  8" 30
screen | grep -qE 'aaaa+q+' || fail "scale not drawn"
wait_for "Codeplug Read Complete" 40
wait_for "Press Function Key F1-F10 to Select" 10
tm send-keys -t t F10
wait_for "MAIN MENU"
leave
terminal_restored
echo PASS
