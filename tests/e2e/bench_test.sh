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
SQLITE_ROUND=
stop_all() {
  [ -n "$SQLITE_ROUND" ] && kill "$SQLITE_ROUND" 2>/dev/null && wait "$SQLITE_ROUND" 2>/dev/null
  for p in "${BENCH[@]}" "${SIM[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "$PGPID" ] && exec 9>&- && wait "$PGPID" 2>/dev/null
  [ -n "${PGDIR:-}" ] && rm -rf "$PGDIR"
}
trap 'stop_all; cleanup' EXIT
cd "$WORK" || exit 1
# Each round its own home (backups, FLEET.LOG), records and radios (ENGINE/SERIAL.cpl, ports
# ENGINE-pN); DB and HOME_OF are the round's.
DB=
HOME_OF=
K() { "$BIN" --home "$HOME_OF" --db "$DB" "$@" < /dev/null 9>&-; }

# port_radio PORT SERIAL: a radio of that serial (its memory in ENGINE/SERIAL.cpl, ENGINE the
# port's prefix) on the port PORT (a pseudo-terminal link); no serial: the port left without
# a radio.
port_radio() {
  local port=$1 serial=${2:-} dir=$WORK/${1%%-*}
  if [ -n "${SIM[$port]:-}" ]; then kill "${SIM[$port]}"; wait "${SIM[$port]}" 2>/dev/null; fi
  SIM[$port]=
  [ -n "$serial" ] || return 0
  mkdir -p "$dir"
  rm -f "$WORK/$port" "$WORK/$port.out"
  "$RADIOSIM" --quiet --link "$WORK/$port" --serial "$serial" --state "$dir/$serial.cpl" \
    > "$WORK/$port.out" 2> "$WORK/$port.err" 9>&- &
  SIM[$port]=$!
  for i in $(seq 50); do [ -e "$WORK/$port" ] && break; sleep 0.1; done
  [ -e "$WORK/$port" ] || fail "radiosim did not start: $(cat "$WORK/$port.err")"
}
# start_bench NAME PORT [PORT2]: a bench of that name serving the port (and the second).
start_bench() {
  local two=()
  [ -n "${3:-}" ] && two=(--port2 "$WORK/$3")
  "$BIN" --home "$HOME_OF" --db "$DB" --port1 "$WORK/$2" "${two[@]}" --bus-latency "$BUS_LATENCY" \
    bench --yes --name "$1" < /dev/null > "$1.out" 2> "$1.err" 9>&- &
  BENCH[$1]=$!
}
# job_is SERIAL STATE [seconds]: until the radio's job is in that state.
job_is() {
  for i in $(seq $((${3:-300} * 5))); do
    K jobs 2> /dev/null | grep -q "^[0-9]* *$1 [0-9-]* *$2 " && return 0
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
port_radio plan-p1 473CFR0815A001
"$BIN" --home "$WORK/home" export plan/473CFR0815A001.cpl -o plan.yaml < /dev/null || fail "export"
port_radio plan-p1
cat > roster.csv << 'EOF'
serial,systems.1.general.individ_id,systems.2.general.individ_id,systems.3.general.individ_id
473CFR0815A001,012,130,00A
473CFR0815B002,013,131,00B
473CFR0815C003,014,132,00C
473CFR0815D004,015,133,00D
473CFR0815E005,016,134,00E
EOF
# two_benches ENGINE: radios A to D at once on the two benches' two ports each; each once,
# with its row.
two_benches() {
  local e=$1
  K jobs add plan.yaml --roster roster.csv > "$e-add.out" 2>&1 || fail "jobs add: $(cat "$e-add.out")"
  port_radio "$e-p1" 473CFR0815A001
  port_radio "$e-p2" 473CFR0815B002
  port_radio "$e-p3" 473CFR0815C003
  port_radio "$e-p4" 473CFR0815D004
  start_bench "$e-1" "$e-p1" "$e-p2"
  start_bench "$e-2" "$e-p3" "$e-p4"
  local s
  for s in A001 B002 C003 D004; do job_is "473CFR0815$s" "done"; done
  stop_bench "$e-1"
  stop_bench "$e-2"
  local row=2
  for s in 473CFR0815A001 473CFR0815B002 473CFR0815C003 473CFR0815D004; do
    "$BIN" --home "$HOME_OF" export "$e/$s.cpl" -o "$e/$s.yaml" < /dev/null || fail "export $s"
    want=$(sed -n "${row}p" roster.csv | cut -d, -f2- | tr , ' ')
    got=$(sed -n 's/^ *individ_id: "\([0-9A-F]*\)".*/\1/p' "$e/$s.yaml" | tr '\n' ' ')
    [ "$got" = "$want " ] || fail "$s holds individual IDs $got, not $want"
    [ "$(K history "$s" | grep -c '  bench  ')" = 1 ] \
      || fail "$s was not programmed once: $(K history "$s")"
    row=$((row + 1))
  done
  local each name
  for each in "$e-1 A001 B002" "$e-2 C003 D004"; do
    set -- $each
    name=$1
    shift
    for s; do
      K history "473CFR0815$s" | grep -q "  $name  .*  bench  programmed and verified" \
        || fail "$name's event of $s: $(K history "473CFR0815$s")"
    done
  done
  for s in "1: .*A001" "2: .*B002"; do
    grep -q "^port $s: job [0-9]*: programmed and verified" "$e-1.out" \
      || fail "$e-1 told: $(cat "$e-1.out")"
  done
  K jobs | grep -q "473CFR0815E005 [0-9-]* *waiting " || fail "E's job: $(K jobs)"
}

# The SQLite round in the background, on a home of its own, while the server starts and the
# PostgreSQL round runs.
cp -r "$WORK/home" "$WORK/home-sq"
(
  trap 'for p in "${BENCH[@]}" "${SIM[@]}"; do kill "$p" 2>/dev/null; done' EXIT
  HOME_OF="$WORK/home-sq"
  DB="sqlite:$HOME_OF/kvr350.db"
  two_benches sq
) > sqlite-round.out 2>&1 9>&- &
SQLITE_ROUND=$!

# One private PostgreSQL server, stopped when its standard input (fd 9 here, kept from every
# other process) closes; its directory short
# (a socket's path has a length limit) and where the server's own user reaches it.
PGDIR=$(mktemp -d /tmp/kvr-pg-XXXXXX)
exec 9> >(exec "$PG_SERVER" "$PGDIR" > "$WORK/pg.ready" 2> "$WORK/pg.err")
PGPID=$!
for i in $(seq 600); do grep -q ready "$WORK/pg.ready" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$WORK/pg.ready" || fail "no PostgreSQL server: $(cat "$WORK/pg.err")"
DB="postgresql:///postgres?host=$PGDIR&user=kvr"
HOME_OF="$WORK/home"
two_benches pg

# A bench killed after its first block of radio E: its job stays running, with its bench, and
# the write it began is in E's history as interrupted, with the blocks it may have written;
# jobs retry makes it wait for the next bench.  (Ctrl-C while a bench reads a radio is tried in
# process.)
port_radio pg-p1 473CFR0815E005
cp pg/473CFR0815E005.cpl e-before.cpl
start_bench pg-3 pg-p1
for i in $(seq 600); do K jobs | grep -q "473CFR0815E005 [0-9-]* *running pg-3" && break; sleep 0.1; done
for i in $(seq 600); do cmp -s pg/473CFR0815E005.cpl e-before.cpl || break; sleep 0.05; done
cmp -s pg/473CFR0815E005.cpl e-before.cpl && fail "pg-3 wrote nothing into radio E"
kill -KILL "${BENCH[pg-3]}"; wait "${BENCH[pg-3]}" 2>/dev/null; BENCH[pg-3]=
K jobs | grep -q "^[0-9]* *473CFR0815E005 [0-9-]* *running pg-3 *20[0-9T:-]*Z interrupted while writing: " \
  || fail "the killed bench's job: $(K jobs)"
K history 473CFR0815E005 | grep -q "  pg-3  .*  bench  interrupted while writing: blocks .* may have been written; backup " \
  || fail "E's history after the kill: $(K history 473CFR0815E005)"
K jobs retry 473CFR0815E005 > retry.out 2>&1 || fail "jobs retry: $(cat retry.out)"
grep -q "^job [0-9]*: radio 473CFR0815E005: waiting$" retry.out || fail "jobs retry said: $(cat retry.out)"
K jobs | grep "473CFR0815E005 [0-9-]* *waiting " | grep -vq "pg-3" || fail "E after the retry: $(K jobs)"

# The server gone while a bench waits: the next radio's job cannot be taken; the bench says it
# waits for its records, touching nothing, until Ctrl-C.
port_radio pg-p1
start_bench pg-4 pg-p1
sleep 1
exec 9>&-
wait "$PGPID" 2>/dev/null
PGPID=
cp pg/473CFR0815A001.cpl a-before.cpl
port_radio pg-p1 473CFR0815A001
for i in $(seq 600); do grep -q "waiting for the records before the next job" pg-4.err && break; sleep 0.1; done
grep -q "waiting for the records before the next job" pg-4.err || fail "pg-4 said: $(cat pg-4.err)"
stop_bench pg-4
cmp -s pg/473CFR0815A001.cpl a-before.cpl || fail "a bench without its server changed the radio"

wait "$SQLITE_ROUND"; rc=$?
SQLITE_ROUND=
[ $rc = 0 ] || fail "the SQLite round: $(cat sqlite-round.out)"
echo PASS
