#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the data-management
# service (dunvane) on a PostgreSQL cluster of its own.
#
#   run-main.sh           runs the service in the foreground; Ctrl-C or SIGTERM
#                         stops it; its log is shown as it grows
#   run-main.sh --demo    starts the service, sends two requests with a small
#                         client (one SELECT, one failing statement), prints the
#                         answers and the service's log, and stops
#
# The cluster, the service's registry folder and its log live in temporary
# folders that are removed on exit.
set -euo pipefail
cd "$(dirname "$0")/.."

demo=0
case "${1:-}" in
  --demo) demo=1 ;;
  "") ;;
  *) echo "usage: $0 [--demo]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh
bash scripts/build.sh

here="$(pwd)"
bin="$here/build/service"
client="$here/service/tools/tdmquery.py"
odbc_driver="${TAVRO_PG_ODBC_DRIVER:-/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so}"

work="$(mktemp -d /tmp/tavro-main.XXXXXX)"
chmod 700 "$work"
cluster=""
service_pid=""
tail_pid=""
cleanup() {
  if [ -n "$service_pid" ] && kill -0 "$service_pid" 2>/dev/null; then
    kill -TERM "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  if [ -n "$tail_pid" ]; then sleep 0.5; kill "$tail_pid" 2>/dev/null || true; fi
  if [ -n "$cluster" ]; then bash scripts/pg-cluster.sh stop "$cluster" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "Starting a PostgreSQL cluster..."
eval "$(bash scripts/pg-cluster.sh start)"
cluster="$TAVRO_PG_DIR"

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')"
log="$work/dunvane.log"

# The service's settings, in a registry folder of its own.
export TAVRO_REGISTRY_DIR="$work/registry"
printf '%s\n' "$TAVRO_PG_PASSWORD" | "$bin/dunvane-settings" -s \
  "SQLDRIVER=$odbc_driver" \
  "SERVERNAME=$TAVRO_PG_HOST;PORT=$TAVRO_PG_PORT" \
  "DATABASENAME=$TAVRO_PG_DATABASE" \
  "USERNAME=$TAVRO_PG_USER" \
  "PASSWORD=-" \
  "PORT=$port" \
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

"$bin/dunvane" -s &
service_pid=$!

if [ "$demo" -eq 1 ]; then
  if ! wait_started; then
    echo "The service did not start. Its log:" >&2
    show_log >&2
    exit 1
  fi
  echo
  echo "== SELECT through the service on 127.0.0.1:$port"
  python3 "$client" 127.0.0.1 "$port" \
    "SELECT table_name FROM information_schema.tables WHERE table_schema = 'dbo' ORDER BY 1"
  echo
  echo "== A failing statement"
  python3 "$client" 127.0.0.1 "$port" "SELECT nothing FROM no_such_table"
  kill -TERM "$service_pid"
  wait "$service_pid" || true
  service_pid=""
  echo
  echo "== The service's log"
  show_log
  exit 0
fi

stop_service() {
  if [ -n "$service_pid" ]; then kill -TERM "$service_pid" 2>/dev/null || true; fi
}
trap stop_service INT TERM
if wait_started; then
  echo "The service listens on 127.0.0.1:$port (Ctrl-C stops it). Try:"
  echo "  python3 service/tools/tdmquery.py 127.0.0.1 $port 'SELECT 1 AS one'"
fi
( tail -n +1 -F "$log" 2>/dev/null | while IFS= read -r line; do
    printf '%s\n' "$line" | iconv -f CP1251 -t UTF-8 | tr -d '\r'
  done ) &
tail_pid=$!
status=0
while kill -0 "$service_pid" 2>/dev/null; do
  # A trapped signal interrupts wait; the loop waits again for the exit.
  if wait "$service_pid"; then status=0; else status=$?; fi
done
service_pid=""
exit "$status"
