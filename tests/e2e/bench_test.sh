#!/bin/bash
# Two benches (two kvr350 bench processes), each serving two ports, sharing one roster of jobs:
# first on one private PostgreSQL server with four kvr350-radiosim radios at once, then on one
# SQLite home.  Every radio is programmed once, with its own roster row; both benches' events
# are in the one history; a port takes the next radio (another serial) when one is done.
# Ctrl-C before a bench's first write gives its job back; a bench killed in the middle of a job
# leaves the job running with its bench and its write in the radio's history as interrupted, and
# jobs retry gives it to the next bench; a bench whose server goes waits for it.
. "$(dirname "$0")/lib.sh"
PG_SERVER="$(cd "$(dirname "$0")/../store" && pwd)/pg_server.sh"
declare -A SIM BENCH
PGPID=
stop_all() {
  for p in "${BENCH[@]}" "${SIM[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "$PGPID" ] && exec 9>&- && wait "$PGPID" 2>/dev/null
  [ -n "${PGDIR:-}" ] && rm -rf "$PGDIR"
}
trap 'stop_all; cleanup' EXIT
cd "$WORK" || exit 1
DB=
K() { "$BIN" --home "$WORK/home" --db "$DB" "$@" < /dev/null 9>&-; }

# port_radio PORT SERIAL: a radio of that serial (its memory in SERIAL.cpl) on the port PORT
# (a pseudo-terminal link); no serial: the port left without a radio.
port_radio() {
  local port=$1 serial=${2:-}
  if [ -n "${SIM[$port]:-}" ]; then kill "${SIM[$port]}"; wait "${SIM[$port]}" 2>/dev/null; fi
  SIM[$port]=
  [ -n "$serial" ] || return 0
  rm -f "$WORK/$port" "$WORK/$port.out"
  "$RADIOSIM" --quiet --link "$WORK/$port" --serial "$serial" --state "$serial.cpl" \
    > "$WORK/$port.out" 2> "$WORK/$port.err" 9>&- &
  SIM[$port]=$!
  for i in $(seq 50); do [ -e "$WORK/$port" ] && break; sleep 0.1; done
  [ -e "$WORK/$port" ] || fail "radiosim did not start: $(cat "$WORK/$port.err")"
}
# start_bench NAME PORT [PORT2]: a bench of that name serving the port (and the second).
start_bench() {
  local two=()
  [ -n "${3:-}" ] && two=(--port2 "$WORK/$3")
  "$BIN" --home "$WORK/home" --db "$DB" --port1 "$WORK/$2" "${two[@]}" --bus-latency "$BUS_LATENCY" \
    bench --yes --name "$1" < /dev/null > "$1.out" 2> "$1.err" 9>&- &
  BENCH[$1]=$!
}
# job_is SERIAL STATE [seconds]: until the radio's job is in that state.
job_is() {
  for i in $(seq $((${3:-300} * 5))); do
    K jobs 2> /dev/null | grep -q "^[0-9]* *$1 $2 " && return 0
    sleep 0.2
  done
  fail "the job of $1 is not $2: $(K jobs 2>&1)"
}
stop_bench() {
  kill -INT "${BENCH[$1]}"
  wait "${BENCH[$1]}"; local rc=$?
  [ $rc = 130 ] || fail "bench $1 after Ctrl-C: status $rc, $(cat "$1.err")"
  BENCH[$1]=
}

# The plan: the factory codeplug as a text.
port_radio p1 473CFR0815A001
"$BIN" --home "$WORK/home" export 473CFR0815A001.cpl -o plan.yaml < /dev/null || fail "export"
port_radio p1
cat > roster.csv << 'EOF'
serial,systems.1.general.individ_id,systems.2.general.individ_id,systems.3.general.individ_id
473CFR0815A001,012,130,00A
473CFR0815B002,013,131,00B
473CFR0815C003,014,132,00C
473CFR0815D004,015,133,00D
473CFR0815E005,016,134,00E
473CFR0815F006,017,135,00F
EOF
# two_benches: radios A to D at once on the two benches' two ports each, then F as the next radio
# on bench-1's port 1; each once, with its row.
two_benches() {
  K jobs add plan.yaml --roster roster.csv > add.out 2>&1 || fail "jobs add: $(cat add.out)"
  port_radio p1 473CFR0815A001
  port_radio p2 473CFR0815B002
  port_radio p3 473CFR0815C003
  port_radio p4 473CFR0815D004
  start_bench bench-1 p1 p2
  start_bench bench-2 p3 p4
  job_is 473CFR0815A001 "done"
  port_radio p1 473CFR0815F006
  job_is 473CFR0815B002 "done"
  job_is 473CFR0815C003 "done"
  job_is 473CFR0815D004 "done"
  job_is 473CFR0815F006 "done"
  stop_bench bench-1
  stop_bench bench-2
  local row=2 s
  for s in 473CFR0815A001 473CFR0815B002 473CFR0815C003 473CFR0815D004 - 473CFR0815F006; do
    if [ "$s" != - ]; then
      "$BIN" --home "$WORK/home" export "$s.cpl" -o "$s.yaml" < /dev/null || fail "export $s"
      want=$(sed -n "${row}p" roster.csv | cut -d, -f2- | tr , ' ')
      got=$(sed -n 's/^ *individ_id: "\([0-9A-F]*\)".*/\1/p' "$s.yaml" | tr '\n' ' ')
      [ "$got" = "$want " ] || fail "$s holds individual IDs $got, not $want"
      [ "$(K history "$s" | grep -c '  bench  ')" = 1 ] \
        || fail "$s was not programmed once: $(K history "$s")"
    fi
    row=$((row + 1))
  done
  local each name
  for each in "bench-1 A001 B002 F006" "bench-2 C003 D004"; do
    set -- $each
    name=$1
    shift
    for s; do
      K history "473CFR0815$s" | grep -q "  $name  .*  bench  programmed and verified" \
        || fail "$name's event of $s: $(K history "473CFR0815$s")"
    done
  done
  for s in "1: .*A001" "2: .*B002" "1: .*F006"; do
    grep -q "^port $s: job [0-9]*: programmed and verified" bench-1.out \
      || fail "bench-1 told: $(cat bench-1.out)"
  done
  K jobs | grep -q "473CFR0815E005 waiting " || fail "E's job: $(K jobs)"
}

# One private PostgreSQL server, stopped when its standard input (fd 9 here, kept from every
# other process) closes; its directory short
# (a socket's path has a length limit) and where the server's own user reaches it.
PGDIR=$(mktemp -d /tmp/kvr-pg-XXXXXX)
exec 9> >(exec "$PG_SERVER" "$PGDIR" > "$WORK/pg.ready" 2> "$WORK/pg.err")
PGPID=$!
for i in $(seq 600); do grep -q ready "$WORK/pg.ready" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$WORK/pg.ready" || fail "no PostgreSQL server: $(cat "$WORK/pg.err")"
DB="postgresql:///postgres?host=$PGDIR&user=kvr"
two_benches

# Ctrl-C while a bench reads radio E: nothing written, the job waiting again.
port_radio p1 473CFR0815E005
start_bench bench-3 p1
for i in $(seq 600); do K jobs | grep -q "473CFR0815E005 running bench-3" && break; sleep 0.1; done
stop_bench bench-3
grep -q "job [0-9]* is waiting again; the radio was not changed" bench-3.err \
  || fail "bench-3 after Ctrl-C said: $(cat bench-3.err)"
K jobs | grep -q "473CFR0815E005 waiting " || fail "E's job after Ctrl-C: $(K jobs)"
# A bench killed after its first block of radio E: its job stays running, with its bench, and
# the write it began is in E's history as interrupted, with the blocks it may have written.
cp 473CFR0815E005.cpl e-before.cpl
start_bench bench-3 p1
for i in $(seq 600); do K jobs | grep -q "473CFR0815E005 running bench-3" && break; sleep 0.1; done
for i in $(seq 600); do cmp -s 473CFR0815E005.cpl e-before.cpl || break; sleep 0.05; done
cmp -s 473CFR0815E005.cpl e-before.cpl && fail "bench-3 wrote nothing into radio E"
kill -KILL "${BENCH[bench-3]}"; wait "${BENCH[bench-3]}" 2>/dev/null; BENCH[bench-3]=
K jobs | grep -q "^[0-9]* *473CFR0815E005 running bench-3 *20[0-9T:-]*Z interrupted while writing: " \
  || fail "the killed bench's job: $(K jobs)"
K history 473CFR0815E005 | grep -q "  bench-3  .*  bench  interrupted while writing: blocks .* may have been written; backup " \
  || fail "E's history after the kill: $(K history 473CFR0815E005)"
K jobs retry 473CFR0815E005 > retry.out 2>&1 || fail "jobs retry: $(cat retry.out)"
port_radio p1 473CFR0815E005
start_bench bench-1 p1
job_is 473CFR0815E005 "done"
stop_bench bench-1
K jobs | grep -q "473CFR0815E005 done    bench-1 " || fail "E after the retry: $(K jobs)"
K history 473CFR0815E005 | grep -q "  bench-1  .*  bench  programmed and verified" \
  || fail "E's history: $(K history 473CFR0815E005)"

# The server gone while a bench waits: the next radio's job cannot be taken; the bench says it
# waits for its records, touching nothing, until Ctrl-C.
port_radio p1
start_bench bench-4 p1
sleep 1
exec 9>&-
wait "$PGPID" 2>/dev/null
PGPID=
cp 473CFR0815A001.cpl a-before.cpl
port_radio p1 473CFR0815A001
for i in $(seq 600); do grep -q "waiting for the records before the next job" bench-4.err && break; sleep 0.1; done
grep -q "waiting for the records before the next job" bench-4.err || fail "bench-4 said: $(cat bench-4.err)"
stop_bench bench-4
cmp -s 473CFR0815A001.cpl a-before.cpl || fail "a bench without its server changed the radio"

# The same on one SQLite home: fresh radios, a fresh store.
for p in p1 p2 p3 p4; do port_radio $p; done
rm -f 473CFR0815*.cpl
DB="sqlite:$WORK/home/kvr350.db"
two_benches
echo PASS
