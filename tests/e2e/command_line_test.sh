#!/bin/bash
# The command line as a new user meets it: option forms, one-line errors,
# versions, values out of range, the program's own terminal refused as a
# port, and the trace: added to run after run, each run with its header, and
# a trace that cannot be written told at start.
. "$(dirname "$0")/lib.sh"
SIM="$(dirname "$BIN")/kvr350-radiosim"

out=$("$BIN" --bogus 2>&1); st=$?
[ $st = 2 ] || fail "unknown option: status $st"
[ "$out" = "kvr350: unknown option '--bogus'
Try 'kvr350 --help'." ] || fail "unknown option said: $out"
out=$("$BIN" --bus-latency nan 2>&1) && fail "--bus-latency nan accepted"
echo "$out" | grep -q "wants milliseconds from 0 to 1000, not 'nan'" || fail "nan: $out"
[ $(echo "$out" | wc -l) = 2 ] || fail "nan: not one line and the hint: $out"
"$BIN" --bus-latency=inf 2>/dev/null && fail "--bus-latency=inf accepted"
"$BIN" -V | grep -q "^kvr350 " || fail "-V shows no version"
"$BIN" --help | grep -q "^  -h, --help " || fail "-h is not in the help"
for args in --help --version; do
  out=$("$BIN" $args 2>&1 > /dev/full); st=$?
  [ $st = 1 ] && [ "$out" = "kvr350: cannot write the output: No space left on device" ] \
    || fail "$args into /dev/full: status $st, $out"
done
"$BIN" --version=1 2>&1 | grep -q "takes no value" || fail "--version=1 not refused"
"$SIM" --version | grep -q "^kvr350-radiosim " || fail "radiosim --version"
"$SIM" -V | grep -q "^kvr350-radiosim " || fail "radiosim -V"
# Both say what they were built from: this tree's commit (or its version
# without git) and the build type, then the copyright, as GNU tools do.
src=$(dirname "$DATA")
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$(dirname "$BIN")/CMakeCache.txt")
if described=$(git -C "$src" describe --tags --always 2>/dev/null); then
  built="Built from git $described(-dirty)?, ${build_type:-default} build\."
else
  built="Built from source $(sed -n 's/^project(kvr350 VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt"), ${build_type:-default} build\."
fi
for program in "$BIN" "$SIM"; do
  out=$("$program" --version)
  sed -n 2p <<< "$out" | grep -qxE "$built" || fail "$program --version: not /$built/: $out"
  sed -n 3p <<< "$out" | grep -qx "Copyright (C) 2026 The KVR-350/S service software developers." ||
    fail "$program --version names no copyright: $out"
done
out=$("$SIM" --fault 12 2>&1) && fail "radiosim --fault 12 accepted"
echo "$out" | grep -q "Try 'kvr350-radiosim --help'." || fail "radiosim error: $out"
"$SIM" --turnaround nan 2>/dev/null && fail "radiosim --turnaround nan accepted"
# Values both programs refuse, each with status 2 and the hint.
for args in "--sim-serial 123456789012345" "--sim-sw-version=" "--sim-sw-version 2.0.10" \
    "--port1=" "--port2 ''"; do
  out=$(eval "\"\$BIN\" $args" 2>&1); st=$?
  [ $st = 2 ] && [ "$(echo "$out" | tail -1)" = "Try 'kvr350 --help'." ] \
    || fail "kvr350 $args: status $st, $out"
done
for args in "--serial 123456789012345" "--sw-version=" "--link $WORK/no/such/dir/radio"; do
  out=$("$SIM" $args 2>&1 < /dev/null); st=$?
  [ $st = 2 ] && [ "$(echo "$out" | tail -1)" = "Try 'kvr350-radiosim --help'." ] \
    || fail "kvr350-radiosim $args: status $st, $out"
done
"$SIM" --help | grep -q "^  -h, --help " || fail "-h is not in the radiosim help"
out=$("$BIN" --home "$WORK/nowhere" 2>&1)
[ "$out" = "kvr350: cannot work in '$WORK/nowhere': no such directory
Try 'kvr350 --help'." ] || fail "home: $out"
out=$("$BIN" --home "$WORK/home/flines.dta" 2>&1)
echo "$out" | grep -q "': not a directory$" || fail "home file: $out"
[ "$(echo "$out" | tail -1)" = "Try 'kvr350 --help'." ] || fail "home file: $out"

# In a terminal: the radio port may not be the program's own terminal.
run() { RUN_DIR="$WORK" run_in_terminal "\"$BIN\" --home \"$WORK/home\" --no-beep $* 2> \"$WORK/err\""; }
run --port1 /dev/tty
wait_for "SHELL PROMPT BACK"
grep -q "status=2" "$WORK/status" || fail "own terminal: $(cat "$WORK/status")"
grep -q -- "--port1 /dev/tty is the terminal this program runs on" "$WORK/err" \
  || fail "own terminal: $(cat "$WORK/err")"

run --trace /dev/full
wait_for "SHELL PROMPT BACK"
grep -q "status=2" "$WORK/status" || fail "full trace: $(cat "$WORK/status")"
grep -q "cannot write the trace file '/dev/full'" "$WORK/err" || fail "full trace: $(cat "$WORK/err")"

# A relative trace is the caller's (run.sh works in $WORK), added to run after run.
for n in 1 2; do
  run --sim --trace=t.log
  wait_for "Press Any Key To Continue"
  tm send-keys -t t Space
  wait_for "F10 - Exit Radio Programmer - Return to DOS"
  leave
done
[ -f "$WORK/t.log" ] || fail "no trace in the caller's directory"
[ $(grep -c "^==== [0-9-]* [0-9:]* kvr350 .*, port 1 simulated radio, port 2 /dev/ttyS1, 952 baud 7E1" "$WORK/t.log") = 2 ] \
  || fail "trace not added to: $(cat "$WORK/t.log")"
echo PASS
