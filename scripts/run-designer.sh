#!/usr/bin/env bash
# Installs what is missing, builds the report-form designer and starts it on
# the user's display against a PostgreSQL cluster of its own (with the demo
# rows of db/demo/designer.sql). Closing the designer (or Ctrl-C) removes the
# cluster and the temporary folder.
#
#   run-designer.sh               the designer on the cluster's connection
#   run-designer.sh --login       the login dialog first (the cluster's server,
#                                 port, user and password are printed to type)
#   run-designer.sh -- SWITCHES   further switches for blankovar (/e, /al, ...)
set -euo pipefail
cd "$(dirname "$0")/.."
here="$(pwd)"

login=0
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --login) login=1 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "usage: $0 [--login] [-- SWITCHES]" >&2; exit 2 ;;
  esac
  shift
done
[ -n "${DISPLAY:-}" ] || { echo "run-designer: DISPLAY is not set: the designer needs an X display" >&2; exit 2; }

work=""
cluster=""
pg_env=""
cleanup() {
  trap '' INT TERM HUP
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
bash scripts/build.sh blankovar

work="$(mktemp -d /tmp/tavro-designer.XXXXXX)"
chmod 700 "$work"
echo "Starting a PostgreSQL cluster of its own..."
# Only warnings and errors of the schema's loading are shown.
pg_env="$(PGOPTIONS='-c client_min_messages=warning' bash scripts/pg-cluster.sh start)"
eval "$pg_env"
cluster="$TAVRO_PG_DIR"
PGPASSWORD="$TAVRO_PG_PASSWORD" /usr/lib/postgresql/15/bin/psql -q -X -v ON_ERROR_STOP=1 \
  -h "$TAVRO_PG_HOST" -p "$TAVRO_PG_PORT" -U "$TAVRO_PG_USER" -d "$TAVRO_PG_DATABASE" -f db/demo/designer.sql

# The ODBC driver list, the registry and the socket folder of this run.
odbc_driver="${TAVRO_PG_ODBC_DRIVER:-/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so}"
cat >"$work/odbcinst.ini" <<INI
[Tavro PostgreSQL]
Description=PostgreSQL through psqlODBC
Driver=$odbc_driver
Debug=0
CommLog=0
INI
: >"$work/odbc.ini"
export ODBCSYSINI="$work" ODBCINSTINI=odbcinst.ini ODBCINI="$work/odbc.ini"
export TAVRO_REGISTRY_DIR="$work/registry" XDG_RUNTIME_DIR="$work"
log="$work/blankovar.log"

if [ "$login" -eq 1 ]; then
  echo "Type into the login dialog: server $TAVRO_PG_HOST:$TAVRO_PG_PORT, user $TAVRO_PG_USER," \
    "password $TAVRO_PG_PASSWORD, database $TAVRO_PG_DATABASE (or choose it with the button beside the box);" \
    "Ctrl+Enter or \"Подключиться\" connects (Enter moves to the next box)"
  "$here/build/designer/blankovar" "/e$log" "${extra[@]}" || true
else
  # The password goes through the environment, not the command line.
  BLANKOVAR_PASSWORD="$TAVRO_PG_PASSWORD" "$here/build/designer/blankovar" \
    "/cDRIVER={Tavro PostgreSQL};SERVER=$TAVRO_PG_HOST;PORT=$TAVRO_PG_PORT;DATABASE=$TAVRO_PG_DATABASE" \
    "/u$TAVRO_PG_USER" "/e$log" "${extra[@]}" || true
fi
echo "The designer's log:"
iconv -f CP1251 -t UTF-8 "$log" 2>/dev/null || true
