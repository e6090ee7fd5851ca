#!/usr/bin/env bash
# The goods groups as a tree on a form: builds formdemo, starts a
# PostgreSQL cluster of its own with the groups of groups.sql and opens
# groups.xml on the user's display. Click the boxes (or Space) to mark a
# group with its subgroups, type the first letters of a name to find it,
# Enter or a double click edits a name in place (Enter keeps it, Esc
# cancels). Closing the form removes the cluster.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -n "${DISPLAY:-}" ] || { echo "run-formtree: DISPLAY is not set" >&2; exit 2; }
work=""
pg_env=""
cleanup() {
  trap '' INT TERM HUP
  local cluster
  cluster="$(printf '%s\n' "$pg_env" | sed -n 's/^TAVRO_PG_DIR=//p')"
  if [ -n "$cluster" ]; then bash scripts/pg-cluster.sh stop "$cluster" || true; fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
bash scripts/install-deps.sh
bash scripts/build.sh formdemo
work="$(mktemp -d /tmp/tavro-formtree.XXXXXX)"
chmod 700 "$work"
pg_env="$(PGOPTIONS='-c client_min_messages=warning' bash scripts/pg-cluster.sh start)"
eval "$pg_env"
PGPASSWORD="$TAVRO_PG_PASSWORD" /usr/lib/postgresql/15/bin/psql -q -X -v ON_ERROR_STOP=1 \
  -h "$TAVRO_PG_HOST" -p "$TAVRO_PG_PORT" -U "$TAVRO_PG_USER" -d "$TAVRO_PG_DATABASE" \
  -f examples/formtree/groups.sql
cat >"$work/odbcinst.ini" <<INI
[Tavro PostgreSQL]
Driver=${TAVRO_PG_ODBC_DRIVER:-/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so}
INI
: >"$work/odbc.ini"
export ODBCSYSINI="$work" ODBCINSTINI=odbcinst.ini ODBCINI="$work/odbc.ini"
# The password goes through the environment (libpq reads it), not the
# command line.
PGPASSWORD="$TAVRO_PG_PASSWORD" build/examples/formdemo/formdemo examples/formtree/groups.xml \
  --connect "DRIVER={Tavro PostgreSQL};SERVER=$TAVRO_PG_HOST;PORT=$TAVRO_PG_PORT;DATABASE=$TAVRO_PG_DATABASE;UID=$TAVRO_PG_USER" || true
