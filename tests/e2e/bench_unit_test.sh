#!/bin/bash
# The bench's systemd unit: systemd-analyze verify finds nothing wrong in it (where it is
# there), and its command line run as the unit runs it (its environment, its home in the state
# directory, the settings from the settings file, the output a journal, no terminal) serves a
# radio's job from a simulated radio, each line with its time and port, and SIGTERM ends it with
# no job left running.
. "$(dirname "$0")/lib.sh"
UNIT="$(cd "$(dirname "$0")/../.." && pwd)/packaging/kvr350-bench@.service"
SIM=
BENCH=
trap '[ -n "$BENCH" ] && kill "$BENCH" 2>/dev/null; [ -n "$SIM" ] && kill "$SIM" 2>/dev/null; cleanup' EXIT
cd "$WORK" || exit 1

value() { sed -n "s/^$1=//p" "$UNIT"; }
for line in "User=kvr350" "StateDirectory=kvr350" "Restart=on-failure" "SupplementaryGroups=dialout"; do
  grep -qx "$line" "$UNIT" || fail "the unit lacks $line"
done
# The program as installed is found on systemd's own search path; here, the built one.
mkdir -p units
sed "s|^ExecStart=kvr350 |ExecStart=$BIN |" "$UNIT" > "units/kvr350-bench@.service"
if command -v systemd-analyze > /dev/null; then
  systemd-analyze verify --man=no "units/kvr350-bench@east.service" > verify.out 2>&1 ||
    fail "systemd-analyze verify: $(cat verify.out)"
  [ -s verify.out ] && fail "systemd-analyze verify said: $(cat verify.out)"
else
  echo "systemd-analyze not found: the unit's check is skipped"
fi

# The unit's command line and environment for the instance east, %S the state directories.
STATE="$WORK/state"
expand() { sed "s|%i|east|g; s|%S|$STATE|g"; }
exec_start=$(sed -n 's/^ExecStart=//p' "units/kvr350-bench@.service" | expand)
unit_env=$(value Environment | expand)
[ -n "$exec_start" ] && [ -n "$unit_env" ] || fail "no ExecStart or Environment in the unit"
mkdir -p "$STATE/$(value StateDirectory)"  # as systemd makes it

# The radio, and its plan and job in the shop's records on the settings file's store.
"$RADIOSIM" --quiet --link "$WORK/p1" --serial 473CFR0815A001 --state A.cpl > sim.out 2> sim.err &
SIM=$!
for i in $(seq 50); do [ -e "$WORK/p1" ] && break; sleep 0.1; done
[ -e "$WORK/p1" ] || fail "radiosim did not start: $(cat sim.err)"
mkdir -p "$HOME/.config/kvr350"
cat > "$HOME/.config/kvr350/kvr350.conf" << EOF2
# the shop's records, and each bench's port
db = sqlite:$WORK/shop.db
bus-latency = $BUS_LATENCY
port1 = /dev/ttyS0

[bench "east"]
port1 = $WORK/p1
EOF2
K() { "$BIN" --home "$WORK/home" "$@" < /dev/null; }
K config > config.out || fail "config: $(cat config.out)"
grep -qx "file:$HOME/.config/kvr350/kvr350.conf:2	db = sqlite:$WORK/shop.db" config.out ||
  fail "config: $(cat config.out)"
cp A.cpl plan.cpl
K export plan.cpl -o plan.yaml > /dev/null 2>&1 || fail "export"
printf 'serial,systems.1.general.individ_id\n473CFR0815A001,012\n' > roster.csv
K jobs add plan.yaml --roster roster.csv > add.out 2>&1 || fail "jobs add: $(cat add.out)"

# As systemd runs it: a clean environment (the user's HOME, the unit's variables), standard
# input nothing, the output not a terminal.
env -i PATH="$PATH" HOME="$HOME" USER=kvr350 $unit_env $exec_start < /dev/null > bench.out 2> bench.err &
BENCH=$!
for i in $(seq 1200); do
  K jobs 2> /dev/null | grep -q "473CFR0815A001 [0-9-]* *done " && break
  kill -0 "$BENCH" 2> /dev/null || fail "the bench ended: $(cat bench.err)"
  sleep 0.1
done
K jobs | grep -q "473CFR0815A001 [0-9-]* *done .*east" || fail "the job: $(K jobs 2>&1); $(cat bench.err)"
grep -q "programmed and verified" bench.out || fail "the bench said: $(cat bench.out)"
[ -d "$STATE/kvr350/east/drives/C" ] || fail "no home in the state directory: $(ls -R "$STATE")"

kill -TERM "$BENCH"
wait "$BENCH"; rc=$?
BENCH=
[ $rc = 143 ] || fail "the bench after SIGTERM: status $rc, $(cat bench.err)"
K jobs | grep -q " running " && fail "a job left running: $(K jobs)"
# Every line of the journal has its time and its port, and no progress bar is drawn.
[ -s bench.err ] || fail "the bench told nothing"
bad=$(grep -cvE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} port 1: ' bench.err)
[ "$bad" = 0 ] || fail "lines without time and port: $(cat bench.err)"
grep -q $'\r' bench.err && fail "a progress bar in the journal: $(cat -A bench.err)"
echo "PASS"
