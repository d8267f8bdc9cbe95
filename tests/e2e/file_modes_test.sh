#!/bin/bash
# What the program makes in a home it makes itself, under umask 000 and 002: nothing writable by
# every user; otherwise the umask rules, so a group-shared home shares its store and backups.  A
# password given with --db is warned of, once.
. "$(dirname "$0")/lib.sh"
use_builtin_radio
cd "$WORK" || exit 1

# The factory codeplug the built-in radio starts with, as the simulated radio makes it (a read
# over the bus would only cost time here).
timeout 3 "$RADIOSIM" --quiet --state a.cpl --link "$WORK/factory-port" > /dev/null 2>&1
[ -s a.cpl ] || fail "no factory codeplug"
for mask in 000 002; do
  home="$WORK/home-$mask"
  (
    umask $mask
    export KVR350_HOME="$home"
    "$BIN" export a.cpl -o a.yaml < /dev/null || fail "export"
    sed -i -e 's/timeout_timer: 60/timeout_timer: 99/' a.yaml
    "$BIN" import a.yaml --onto a.cpl -o b.cpl < /dev/null || fail "import"
    "$BIN" program --yes b.cpl < /dev/null > program.out 2>&1 \
      || fail "program under umask $mask: $(cat program.out)"
  ) || exit 1
  [ -s "$home/kvr350.db" ] || fail "no store in $home"
  ls "$home"/drives/*/BACKUP/* > /dev/null 2>&1 || ls "$home"/BACKUP/* > /dev/null 2>&1 \
    || fail "no backup in $home: $(find "$home")"
  open=$(find "$home" -perm -o+w ! -type l)
  [ -z "$open" ] || fail "writable by every user under umask $mask: $open"
  if [ $mask = 002 ]; then
    for f in "$home/kvr350.db" $(find "$home" -path '*BACKUP/*' -type f); do
      [ "$(stat -c %a "$f")" = 664 ] || fail "$f is $(stat -c %a "$f"), not 664 under umask 002"
    done
  fi
done

"$BIN" --home "$WORK/home-002" --db "postgresql://kvr:secret@127.0.0.1:1/kvr" radios \
  < /dev/null > db.out 2> db.err && fail "a store that is not there was opened"
[ "$(grep -c "warning: a password given with --db can be seen by other users" db.err)" = 1 ] \
  || fail "the password warning: $(cat db.err)"
grep -q '\$KVR350_DB' db.err || fail "no pointer to KVR350_DB: $(cat db.err)"
grep -q secret db.err && fail "the password shown: $(cat db.err)"
echo PASS
