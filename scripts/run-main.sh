#!/usr/bin/env bash
# Installs what is missing, builds the service, and runs the main job: the
# data-management service (dunvane) on a PostgreSQL cluster of its own.
#
#   run-main.sh           runs the service in the foreground and shows its log
#                         as it grows; Ctrl-C or SIGTERM (to this script or to
#                         the service) stops it
#   run-main.sh --demo    starts the service, sends two requests with a small
#                         client (one SELECT, one failing statement), prints the
#                         answers and the service's log, and stops
#
# The service listens on 127.0.0.1 only. The cluster, the service's registry
# folder, its ODBC driver list and its log live in temporary folders; on every
# way out they are removed and every process started here has ended.
set -euo pipefail
cd "$(dirname "$0")/.."
here="$(pwd)"

demo=0
case "${1:-}" in
  --demo) demo=1 ;;
  "") ;;
  *) echo "usage: $0 [--demo]" >&2; exit 2 ;;
esac

work=""
pg_env=""
cluster=""
service_pid=""
follow_pid=""

cleanup() {
  # The clean-up runs to its end: further Ctrl-C or SIGTERM are ignored.
  trap '' INT TERM HUP
  if [ -n "$service_pid" ]; then
    kill -TERM "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  # The log follower shows the service's last lines and ends by itself.
  if [ -n "$follow_pid" ]; then wait "$follow_pid" 2>/dev/null || true; fi
  if [ -z "$cluster" ] && [ -n "$pg_env" ]; then
    cluster="$(printf '%s\n' "$pg_env" | sed -n 's/^TAVRO_PG_DIR=//p')"
  fi
  if [ -n "$cluster" ]; then bash scripts/pg-cluster.sh stop "$cluster" || true; fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

bash scripts/install-deps.sh
bash scripts/build.sh dunvane dunvane-settings

bin="$here/build/service"
client="$here/service/tools/tdmquery.py"
odbc_driver="${TAVRO_PG_ODBC_DRIVER:-/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so}"

work="$(mktemp -d /tmp/tavro-main.XXXXXX)"
chmod 700 "$work"

echo "Starting a PostgreSQL cluster of its own..."
pg_env="$(bash scripts/pg-cluster.sh start)"
eval "$pg_env"
cluster="$TAVRO_PG_DIR"

# The ODBC driver list of this run (not the machine's): the driver keeps no
# trace files.
cat >"$work/odbcinst.ini" <<INI
[Tavro PostgreSQL]
Description=PostgreSQL through psqlODBC
Driver=$odbc_driver
Debug=0
CommLog=0

[PostgreSQL Unicode]
Driver=$odbc_driver
Debug=0
CommLog=0
INI
: >"$work/odbc.ini"
export ODBCSYSINI="$work" ODBCINSTINI=odbcinst.ini ODBCINI="$work/odbc.ini"

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')"
log="$work/dunvane.log"

# The service's settings, in a registry folder of its own. The service runs
# SQL without a login of its own: it listens on the loopback address only.
export TAVRO_REGISTRY_DIR="$work/registry"
printf '%s\n' "$TAVRO_PG_PASSWORD" | "$bin/dunvane-settings" -s \
  "SQLDRIVER=Tavro PostgreSQL" \
  "SERVERNAME=$TAVRO_PG_HOST;PORT=$TAVRO_PG_PORT" \
  "DATABASENAME=$TAVRO_PG_DATABASE" \
  "USERNAME=$TAVRO_PG_USER" \
  "PASSWORD=-" \
  "PORT=$port" \
  "LISTENADDRESS=127.0.0.1" \
  "LOGFILENAME=$log"

# The log is code page 1251 text; the terminal wants UTF-8.
show_log() { iconv -f CP1251 -t UTF-8 "$log" 2>/dev/null | tr -d '\r' || true; }

# Waits until the service has logged the end of its start-up (success or
# failure) or has ended; true when it runs.
started_text="$(printf '%s' 'Модуль Tavro служба управления данными запущен.' | iconv -f UTF-8 -t CP1251)"
wait_started() {
  local i
  for i in $(seq 1 300); do
    kill -0 "$service_pid" 2>/dev/null || return 1
    if [ -f "$log" ] && LC_ALL=C grep -qF -- "$started_text" "$log"; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# The address and port the service says it bound.
bound_address() { show_log | sed -n 's/.* ожидает подключений на //p' | tail -n 1; }

# Shows the log as it grows, in UTF-8, until the service has ended (then the
# last lines), as one process; Ctrl-C does not cut it short.
follow_log() {
  python3 - "$log" "$service_pid" <<'PY' &
import os, signal, sys, time

signal.signal(signal.SIGINT, signal.SIG_IGN)
path, pid = sys.argv[1], int(sys.argv[2])


def running():
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


offset, pending = 0, b""
while True:
    alive = running()
    try:
        with open(path, "rb") as f:
            f.seek(offset)
            chunk = f.read()
    except OSError:
        chunk = b""
    offset += len(chunk)
    pending += chunk
    *lines, pending = pending.split(b"\n")
    for line in lines:
        print(line.rstrip(b"\r").decode("cp1251", "replace"), flush=True)
    if not alive:
        break
    time.sleep(0.2)
PY
  follow_pid=$!
}

"$bin/dunvane" -s &
service_pid=$!

if [ "$demo" -eq 1 ]; then
  if ! wait_started; then
    echo "The service did not start. Its log:" >&2
    show_log >&2
    exit 1
  fi
  echo
  echo "The service listens on $(bound_address)."
  echo
  sql="SELECT table_name FROM information_schema.tables WHERE table_schema = 'dbo' ORDER BY 1"
  echo "== A SELECT through the service:"
  echo "\$ python3 $client 127.0.0.1 $port \"$sql\""
  python3 "$client" 127.0.0.1 "$port" "$sql"
  echo
  sql="SELECT nothing FROM no_such_table"
  echo "== A failing statement:"
  echo "\$ python3 $client 127.0.0.1 $port \"$sql\""
  python3 "$client" 127.0.0.1 "$port" "$sql"
  kill -TERM "$service_pid"
  wait "$service_pid" || true
  service_pid=""
  echo
  echo "== The service's log"
  show_log
  exit 0
fi

if wait_started; then
  echo "The service listens on $(bound_address) (Ctrl-C stops it). Try:"
  echo "  python3 $client 127.0.0.1 $port 'SELECT 1 AS one'"
fi
follow_log
if wait "$service_pid"; then status=0; else status=$?; fi
service_pid=""
exit "$status"
