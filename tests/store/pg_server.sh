#!/bin/sh
# A private PostgreSQL server for the store's tests, in the directory given (which it removes
# at the end).  It listens only on a Unix socket there, prints "ready" once it takes
# connections, and is stopped when its standard input closes: the test process ending in any
# way, a crash included, closes it.  As root the server runs as the user postgres.
#   pg_server.sh DIR
set -u
dir=$1
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "pg_server.sh: no PostgreSQL server under /usr/lib/postgresql/*/bin" \
       "(scripts/install-deps.sh test installs it)" >&2
  exit 1
fi
if [ "$(id -u)" = 0 ]; then
  if ! id postgres >/dev/null 2>&1; then
    echo "pg_server.sh: running as root, and there is no user postgres to run the server" >&2
    exit 1
  fi
  chown postgres "$dir"
  as_owner() { runuser -u postgres -- "$@"; }
else
  as_owner() { "$@"; }
fi
stop() {
  [ -f "$dir/data/postmaster.pid" ] && as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 1' HUP INT TERM
export LC_ALL=C
if ! as_owner "$bin/initdb" -D "$dir/data" -A trust -U kvr -E UTF8 --no-sync >"$dir/initdb.log" 2>&1; then
  echo "pg_server.sh: initdb failed:" >&2
  cat "$dir/initdb.log" >&2
  exit 1
fi
if ! as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
     -o "-k $dir -c listen_addresses= -c fsync=off -c shared_buffers=16MB" start >/dev/null 2>&1; then
  echo "pg_server.sh: the server did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi
echo ready
cat >/dev/null
