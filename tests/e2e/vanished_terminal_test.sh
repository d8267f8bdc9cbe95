#!/bin/bash
# A terminal that goes away without a hang-up signal (the program in its own
# session, then the terminal server killed) ends the program within a second
# with the hang-up status, instead of a key reader spinning on a dead line.
. "$(dirname "$0")/lib.sh"
own_ports
cat > "$WORK/run.sh" <<EOS
cd "$WORK/home"
exec 3<&0
setsid sh -c '"$BIN" --home "$WORK/home" $PORT_ARGS --no-beep <&3 3<&- & echo \$! > "$WORK/pid"; wait \$!; echo "status=\$?" > "$WORK/status"' <&3 &
sleep 600
EOS
tm new-session -d -s t -x 80 -y 25 "sh $WORK/run.sh"
wait_for "Press Any Key To Continue"
pid=$(cat "$WORK/pid")
tm kill-server
n=10
while [ $n -gt 0 ] && kill -0 "$pid" 2>/dev/null; do sleep 0.1; n=$((n - 1)); done
if kill -0 "$pid" 2>/dev/null; then
  cpu=$(ps -o %cpu= -p "$pid")
  kill -9 "$pid"
  echo "FAIL: still running a second after the terminal went (cpu $cpu%)"
  exit 1
fi
n=20
while [ $n -gt 0 ] && [ ! -f "$WORK/status" ]; do sleep 0.1; n=$((n - 1)); done
grep -q "status=129" "$WORK/status" || { echo "FAIL: $(cat "$WORK/status" 2>/dev/null)"; exit 1; }
echo PASS
