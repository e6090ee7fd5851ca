#!/usr/bin/env bash
# A PostgreSQL cluster of our own, standing in for the customer's SQL Server.
#
#   pg-cluster.sh start        initdb in a new temporary folder, start the server
#                              on a free loopback port, create the database and
#                              load db/*.sql in order; prints KEY=value lines
#                              (eval-able) describing the cluster
#   pg-cluster.sh stop DIR     stop the cluster of folder DIR and remove DIR
#
# Printed keys: TAVRO_PG_DIR, TAVRO_PG_PORT, TAVRO_PG_HOST, TAVRO_PG_DATABASE,
# TAVRO_PG_USER, TAVRO_PG_PASSWORD (the cluster's superuser, the schema's
# owner), TAVRO_PG_CONNECT (an ODBC connect string), TAVRO_PG_SERVICE_USER and
# TAVRO_PG_SERVICE_PASSWORD (the service's least-rights login).
# TAVRO_PG_MAX_CONNECTIONS sets the server's connection limit (default 100).
# Run as root, the server runs as the postgres user. The password is random per
# cluster; local socket connections (used to load the schema) need none.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
pgbin="${TAVRO_PG_BIN:-/usr/lib/postgresql/15/bin}"
odbc_driver="${TAVRO_PG_ODBC_DRIVER:-/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so}"
dbname="tavro"
dbuser="tavro"

# Runs a command as the cluster's owner. As root that is the postgres user,
# started in / because it may not enter the folder the caller stands in.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd / && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

start() {
  local dir port password service_password
  dir="$(mktemp -d /tmp/tavro-pg.XXXXXX)"
  # Interrupted half-way, the start leaves no server or folder behind.
  trap 'stop "$dir"; exit 130' INT TERM
  chmod 700 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
  service_password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
  as_owner sh -c "umask 077; printf '%s\n' '$password' > '$dir/pwfile'"
  as_owner "$pgbin/initdb" -D "$dir/data" -U "$dbuser" --pwfile="$dir/pwfile" \
    --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 -N >"$dir/initdb.log" 2>&1 || {
      cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
  local tries=0
  while :; do
    port="$(free_port)"
    if as_owner "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=${TAVRO_PG_MAX_CONNECTIONS:-100}" \
        start >/dev/null 2>&1; then
      break
    fi
    tries=$((tries + 1))
    if [ "$tries" -ge 5 ]; then
      cat "$dir/server.log" >&2 || true; rm -rf "$dir"; exit 1
    fi
  done
  as_owner "$pgbin/createdb" -h "$dir" -p "$port" -U "$dbuser" "$dbname" ||
    { echo "pg-cluster: createdb failed" >&2; stop "$dir"; exit 1; }
  # The scripts create what is missing and skip the rest; the server's
  # notices of skipped objects stay unprinted (warnings and errors show).
  local f loaded=0
  for f in "$here"/db/*.sql; do
    [ -e "$f" ] || continue
    as_owner env PGOPTIONS="-c client_min_messages=warning" "$pgbin/psql" -q -X -v ON_ERROR_STOP=1 -h "$dir" \
      -p "$port" -U "$dbuser" -d "$dbname" >/dev/null < "$f" ||
      { echo "pg-cluster: loading $f failed" >&2; stop "$dir"; exit 1; }
    loaded=$((loaded + 1))
  done
  # The password reaches psql through its environment, not its command line.
  TAVRO_SERVICE_PASSWORD="$service_password" as_owner "$pgbin/psql" -q -X -v ON_ERROR_STOP=1 -h "$dir" -p "$port" \
    -U "$dbuser" -d "$dbname" >/dev/null < "$here/db/roles/service_role.sql" ||
    { echo "pg-cluster: making the service role failed" >&2; stop "$dir"; exit 1; }
  echo "pg-cluster: database $dbname on 127.0.0.1:$port, schema loaded from $loaded files of db/" >&2
  trap - INT TERM
  cat <<OUT
TAVRO_PG_DIR=$dir
TAVRO_PG_PORT=$port
TAVRO_PG_HOST=127.0.0.1
TAVRO_PG_DATABASE=$dbname
TAVRO_PG_USER=$dbuser
TAVRO_PG_PASSWORD=$password
TAVRO_PG_CONNECT='DRIVER=$odbc_driver;SERVER=127.0.0.1;PORT=$port;DATABASE=$dbname;UID=$dbuser;PWD=$password'
TAVRO_PG_SERVICE_USER=tavro_service
TAVRO_PG_SERVICE_PASSWORD=$service_password
OUT
}

stop() {
  local dir="$1"
  case "$dir" in
    /tmp/tavro-pg.*) ;;
    *) echo "pg-cluster: not a cluster folder: $dir" >&2; exit 2 ;;
  esac
  if [ -d "$dir/data" ]; then
    as_owner "$pgbin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

case "${1:-}" in
  start) start ;;
  stop) [ $# -eq 2 ] || { echo "usage: $0 stop DIR" >&2; exit 2; }; stop "$2" ;;
  *) echo "usage: $0 start | stop DIR" >&2; exit 2 ;;
esac
