#!/usr/bin/env bash
# Installs what is missing, builds the service, and runs the main job: the
# data-management service (dunvane) on a PostgreSQL cluster of its own.
#
#   run-main.sh           runs the service in the foreground and shows its log
#                         as it grows; Ctrl-C or SIGTERM (to this script or to
#                         the service) stops it
#   run-main.sh --demo    starts the service, sends two requests with a small
#                         client (one SELECT, one failing statement), shows the
#                         demo jobs' jobslist rows (one runs the exchange step
#                         for a demo branch) and the package's header, a curl
#                         answer of the port
#                         server and a price checker's decoded reply, starts a
#                         second instance as node 0002 of the node exchange on a
#                         database of its own, changes a goods row there and
#                         shows it arriving in node 0001's database,
#                         prints the answers and the logs, and stops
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
desk_pid=""
follow_pid=""

cleanup() {
  # The clean-up runs to its end: further Ctrl-C or SIGTERM are ignored.
  trap '' INT TERM HUP
  local pid
  for pid in "$service_pid" "$desk_pid"; do
    if [ -n "$pid" ]; then
      kill -TERM "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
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

# TAVRO_SERVICE_BIN names a folder with the programs already built (the
# main job's test); nothing is installed or built then.
if [ -n "${TAVRO_SERVICE_BIN:-}" ]; then
  bin="$TAVRO_SERVICE_BIN"
else
  bash scripts/install-deps.sh
  bash scripts/build.sh dunvane dunvane-settings dunvane-event calvexhost
  bin="$here/build/service"
fi
client="$here/service/tools/tdmquery.py"
pricecheck="$here/service/tools/pricecheck.py"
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

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
port="$(free_port)"
log="$work/dunvane.log"

# The node exchange: this service is node 0001 at the top of the tree; node
# 0002 (a cash desk, the second instance of --demo) sits below it and takes
# online connections on its own port.
desk_port="$(free_port)"
desk_rmk_port="$(free_port)"
mkdir -p "$work/nodes/0001" "$work/nodes/0002"
psql_run() {
  PGPASSWORD="$TAVRO_PG_PASSWORD" "${TAVRO_PG_BIN:-/usr/lib/postgresql/15/bin}/psql" -q -X -v ON_ERROR_STOP=1 -h "$TAVRO_PG_HOST" -p "$TAVRO_PG_PORT" \
    -U "$TAVRO_PG_USER" -d "$TAVRO_PG_DATABASE" -c "$1"
}
psql_run_value() {
  PGPASSWORD="$TAVRO_PG_PASSWORD" "${TAVRO_PG_BIN:-/usr/lib/postgresql/15/bin}/psql" -q -X -A -t -h "$TAVRO_PG_HOST" \
    -p "$TAVRO_PG_PORT" -U "$TAVRO_PG_USER" -d "$TAVRO_PG_DATABASE" -c "$1"
}
psql_show() {
  PGPASSWORD="$TAVRO_PG_PASSWORD" "${TAVRO_PG_BIN:-/usr/lib/postgresql/15/bin}/psql" -q -X -x -h "$TAVRO_PG_HOST" \
    -p "$TAVRO_PG_PORT" -U "$TAVRO_PG_USER" -d "$TAVRO_PG_DATABASE" -c "$1"
}
nodes_sql="INSERT INTO dbo.sprexchangenodes (code, name, hlevel, ipaddress, port) VALUES
  ('0001', 'Office', 1, '', 0), ('0002', 'Cash desk', 2, '127.0.0.1', $desk_rmk_port)"
psql_run "$nodes_sql"
# --- node data exchange (begin) ---
# Node data is unloaded and loaded at every exchange interval: 10 minutes
# under the main job, 2 seconds in the demo. Each node keeps how far its peer
# has its data in exchangenodesinfo; a first exchange sends whole tables.
rmk_interval=600
[ "$demo" -eq 1 ] && rmk_interval=2
psql_run "INSERT INTO dbo.exchangenodesinfo (node) VALUES ('0002')"
# --- node data exchange (end) ---

# --- Scheduled jobs, port servers and price checkers: demo rows, the port
# of the script-driven port server (its profile answers HTTP) and the
# price-checker port.
ds_port="$(free_port)"
pc_port="$(free_port)"
PGPASSWORD="$TAVRO_PG_PASSWORD" "${TAVRO_PG_BIN:-/usr/lib/postgresql/15/bin}/psql" -q -X -v ON_ERROR_STOP=1 \
  -h "$TAVRO_PG_HOST" -p "$TAVRO_PG_PORT" -U "$TAVRO_PG_USER" -d "$TAVRO_PG_DATABASE" -f db/demo/jobs_ports_prices.sql
psql_run "SET client_encoding = 'UTF8';
  INSERT INTO dbo.spreqprofiles (code, name, type, port) VALUES ('WEB', 'HTTP answer', 'ДСЕРВЕР', $ds_port);
  INSERT INTO dbo.speceqprofiles (code, action_script) VALUES ('WEB',
    's = SOCKETCONNECT(__SOCKET); r = SOCKETRECIEVE(s, CHR(13) + CHR(10) + CHR(13) + CHR(10), ''S'');
     SOCKETSEND(s, ''HTTP/1.0 200 OK'' + CHR(13) + CHR(10) + ''Content-Type: text/plain'' + CHR(13) + CHR(10)
       + CHR(13) + CHR(10) + ''Hello from the port server of the shop'' + CHR(10)); SOCKETCLOSE(s)')"
# A demo register of the download worker: every download interval (2 s in
# the demo, a minute in the main job) the event script sends it the goods,
# the discount scheme DEMO (10 % on the tea) and the cashiers; its profile
# writes the goods it is given, with their prices, stock, barcodes and
# discount values, into goods.txt in a folder of the run, the scheme's
# discount objects into discounts.txt and the cashiers into cashiers.txt
# (no delivery service).
download_interval=60
[ "$demo" -eq 1 ] && download_interval=2
mkdir -p "$work/kkm"
psql_run "SET client_encoding = 'UTF8';
  UPDATE dbo.sprres SET cat = '001';
  UPDATE dbo.sprres SET discount = 'DEMO10' WHERE code = '0001';
  INSERT INTO dbo.sprmdiscount (code, name) VALUES ('DEMO10', 'Скидка 10 %');
  INSERT INTO dbo.specmdiscount (code, value) VALUES ('DEMO10', '10');
  INSERT INTO dbo.sprmdiscount_schem (code, name, discount, start_date, end_date) VALUES
    ('DEMO', 'Чай со скидкой', 'DEMO10', '2020-01-01', '2099-12-31');
  INSERT INTO dbo.specmdiscount_schem (code, objcode, nn) VALUES ('DEMO', 'S02', '0001');
  INSERT INTO dbo.param (param, value) VALUES ('TDMSUPLOAD_TIMEOUTDOWNLOAD', '$download_interval');
  INSERT INTO dbo.param_ex (param, value) VALUES ('TDMSUPLOAD_DOWNLOADEVENT',
    'QUERY(''INSERT INTO '' + _WARETABLE + '' (code) SELECT code FROM sprres WHERE folder = 0'');
     QUERY(''INSERT INTO '' + _DISCOUNTSCHEMTABLE + '' (code) SELECT code FROM sprmdiscount_schem'');
     _DOWNLOADWARE = true; _DOWNLOADDISCOUNTS = true; _DOWNLOADCASHIER = true; true');
  INSERT INTO dbo.sprequipment (code, name, type, profile) VALUES ('KKM1', 'Demo register', 'ККМ', 'DEMOKKM');
  INSERT INTO dbo.speceqprofiles (code, action_id, action_script) VALUES ('DEMOKKM', 207,
    'q = ''SELECT string_agg(trim(nn) || '''';'''' || name || '''';'''' || cena || '''';'''' || kolp || '''';'''' || coalesce(barcode, '''''''') || '''';'''' || dsc_value, chr(13) || chr(10) ORDER BY nn) FROM '';
     h = FILECREATE(''$work/kkm/goods.txt''); FILEWRITESTRING(h, ''code;name;price;stock;barcode;discount'');
     FILEWRITESTRING(h, QUERY(q + WARES)); FILECLOSE(h)'),
    ('DEMOKKM', 221,
    'q = ''SELECT string_agg(trim(schem) || '''';'''' || trim(nn) || '''';'''' || trim(card) || '''';'''' || trim(client) || '''';'''' || trim(discount), chr(13) || chr(10)) FROM '';
     h = FILECREATE(''$work/kkm/discounts.txt''); FILEWRITESTRING(h, ''scheme;goods;card;client;rate'');
     FILEWRITESTRING(h, QUERY(q + ОБЪЕКТЫ)); FILECLOSE(h)'),
    ('DEMOKKM', 235,
    'FILEWRITELOG(''$work/kkm/cashiers.txt'', ''cashiers of '' + equipment + '' in '' + USERS)')"
jobs_settings=("PCPORT=$pc_port" "PCTIMEOUT=2" "DSPORTS=$ds_port")
# --- end of scheduled jobs, port servers and price checkers
# --- exchange job (begin) ---
# This database is the head office HO; the job EXCH runs the exchange step
# EV_EXCHANGEOUT of the service itself for the demo branch B1: the package
# of B1's rule (the goods directory and the users' messages for B1) goes
# into a folder of the run (B1 has no delivery service: the file stays).
exchange_dir="$work/exchange"
mkdir -p "$exchange_dir"
psql_run "SET client_encoding = 'UTF8';
  INSERT INTO dbo.param (param, value) SELECT 'branchcode', 'HO'
    WHERE NOT EXISTS (SELECT 1 FROM dbo.param WHERE param = 'branchcode');
  INSERT INTO dbo.param (param, value) SELECT 'DATABASEVERSION', '7.1'
    WHERE NOT EXISTS (SELECT 1 FROM dbo.param WHERE param = 'DATABASEVERSION');
  INSERT INTO dbo.sprexchange (code, name) VALUES ('DEMO', 'Товары и сообщения');
  INSERT INTO dbo.sprbranchgroups (code, exchange) VALUES ('DEMO', 'DEMO');
  INSERT INTO dbo.sprbranch (code, group_, outpath, outfile) VALUES ('B1', 'DEMO', '$exchange_dir', 'ho_b1_[N4].txt');
  INSERT INTO dbo.sprtabs (code, name, tname, table_key, posorder) VALUES ('RES', 'Товары', 'sprres', 'code', 1);
  INSERT INTO dbo.exchange_table (code, objtype, objcode, name, out_r, in_r, f_code)
    VALUES ('DEMO', 'SPR', 'RES', 'sprres', 1, 1, 1);
  INSERT INTO dbo.messagelist (sender, receiver, text_, create_date)
    VALUES ('HO', 'B1', 'Новые цены действуют с понедельника.', LOCALTIMESTAMP);
  INSERT INTO dbo.sprschedule (code, name, startdatetime, starttype, text_) VALUES
    ('EXCH', 'Пакет обмена для филиала B1', '2020-01-01', 0,
     'FUNCTION EV_EXCHANGEOUT(task, branch) IN dunvane; RESULT_DESCRIPTION = EV_EXCHANGEOUT(taskID, \"B1\")')"
# --- exchange job (end) ---
# --- cash-register upload (begin) ---
# The file upload worker looks every 5 seconds for the transaction file of
# the demo register K1 in a folder of the run (no flag file: a read file is
# moved to its ".bak" name). The firm F1 is that of K1's fiscal register 1
# (ex_code; without fr_list the register has this one), the one its file's
# lines name (ecr=1); documents are made per register (TDMSUPLOAD_BYKKM).
kkm_dir="$work/kkm"
mkdir -p "$kkm_dir"
psql_run "SET client_encoding = 'UTF8';
  UPDATE dbo.param SET value = '5' WHERE param = 'TDMSUPLOAD_TIMEOUTFILE';
  UPDATE dbo.param SET value = '1' WHERE param = 'TDMSUPLOAD_BYKKM';
  INSERT INTO dbo.sprequipment (code, name, type, sklad, kskod, firm, ex_code, f_autoupload, f_fileflag, path_in)
    VALUES ('K1', 'Касса 1', 'ККМ', 'S1', 'KS1', 'F1', '1', 1, 1, '$kkm_dir/k1.txt');
  UPDATE dbo.sprres SET name = shortname"
# --- cash-register upload (end) ---

# The service's settings, in a registry folder of its own. The service runs
# SQL without a login of its own: every port it opens listens on the
# loopback address only and accepts clients of this machine only, and it
# logs in as the cluster's least-rights service role.
export TAVRO_REGISTRY_DIR="$work/registry"
printf '%s\n' "$TAVRO_PG_SERVICE_PASSWORD" | "$bin/dunvane-settings" -s \
  "SQLDRIVER=Tavro PostgreSQL" \
  "SERVERNAME=$TAVRO_PG_HOST;PORT=$TAVRO_PG_PORT" \
  "DATABASENAME=$TAVRO_PG_DATABASE" \
  "USERNAME=$TAVRO_PG_SERVICE_USER" \
  "PASSWORD=-" \
  "PORT=$port" \
  "LISTENADDRESS=127.0.0.1" "ALLOWEDCLIENTS=127.0.0.1/32" \
  "LOGFILENAME=$log" \
  "RMKCNODE=0001" "RMKFOLDER=$work/nodes/0001" "RMKPORT=0" "RMKINTERVAL=$rmk_interval" "RMKDLVINTVAL=$rmk_interval" \
  "${jobs_settings[@]}"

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
bound_address() { show_log | sed -n "s/^Tavro служба управления данными ожидает подключений на //p" | tail -n 1; }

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

# The service runs in the run's folder: what its jobs write into their
# current folder (the exchange step's outex.log) goes away with the run.
(cd "$work" && exec "$bin/dunvane" -s) &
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
  echo
  # --- The extension library in a host program of its own
  host_bin="$(dirname "$bin")/examples/calvexhost/calvexhost"
  if [ -x "$host_bin" ]; then
    echo "== A host program loads the extension library, lends it its connection and runs a script:"
    echo "\$ calvexhost examples/calvexhost/demo.txt"
    host_connect="DRIVER={Tavro PostgreSQL};SERVER=$TAVRO_PG_HOST;PORT=$TAVRO_PG_PORT;DATABASE=$TAVRO_PG_DATABASE;UID=$TAVRO_PG_USER;PWD=$TAVRO_PG_PASSWORD"
    CALVEXHOST_CONNECT="$host_connect" CALVEXHOST_BRANCHES="$host_connect" \
      "$host_bin" "$here/examples/calvexhost/demo.txt" 2>&1 | sed 's/^/  /'
    echo
  fi
  # --- Scheduled jobs, port servers and price checkers
  echo "== The scheduler ran the demo jobs (their jobslist rows; EXCH ran the exchange step):"
  for i in $(seq 1 300); do
    [ "$(psql_run_value "SELECT count(*) FROM dbo.jobslist WHERE enddatetime IS NOT NULL")" -ge 2 ] && break
    sleep 0.1
  done
  psql_show "SELECT identity_column, code, serviceid, startdatetime, enddatetime, resultcode, resulttext,
    currentstatus, total1, current1, total2, current2 FROM dbo.jobslist ORDER BY identity_column"
  # --- exchange job (begin) ---
  echo "\$ ls $exchange_dir"
  ls "$exchange_dir"
  calvex_lib="$(dirname "$bin")/calvex/libcalvex.so"
  package="$(ls "$exchange_dir"/*.zip 2>/dev/null | head -n 1 || true)"
  if [ -n "$package" ] && [ -f "$calvex_lib" ]; then
    echo "== The package's header description (kz_exchangedata_fileinfo of the extension library):"
    python3 - "$calvex_lib" "$package" <<'PY'
import ctypes, sys

lib = ctypes.CDLL(sys.argv[1])
lib.kz_exchangedata_fileinfo.restype = ctypes.c_bool
lib.kz_exchangedata_fileinfo.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32]
buffer = ctypes.create_string_buffer(1024)
if lib.kz_exchangedata_fileinfo(sys.argv[2].encode(), buffer, 1023):
    print("  " + buffer.value.decode("cp1251"))
else:
    print("  kz_exchangedata_fileinfo failed")
PY
  fi
  # --- exchange job (end) ---
  echo
  # --- cash-register upload (begin) ---
  echo "== Register K1 leaves a transaction file; the file upload worker reads it:"
  printf '%s\n' \
    'n=1 type=11 pos=1 cheque=1 ware=1 price=89.90 qty=2 summ=179.80 summwd=179.80 chtype=1 ecr=1 barcode=4600000000017' \
    'n=2 type=11 pos=2 cheque=1 ware=2 price=640 qty=0.35 summ=224.00 summwd=224.00 chtype=1 ecr=1' \
    'n=3 type=40 pos=1 cheque=1 aspects=2 pay=100 ecr=1' \
    'n=4 type=61 time=21:00:00 ecr=1' |
    python3 tests/service/upload/frontol_fixture.py "$kkm_dir/k1.txt"
  for i in $(seq 1 150); do
    [ -f "$kkm_dir/k1.txt" ] || break
    sleep 0.1
  done
  staging="$(psql_run_value "SELECT tablename FROM pg_tables WHERE tablename LIKE '##t\_uploadfilekkm%'")"
  psql_run "SELECT equipment, tranzcount, tranztype, tranztime, chequenumber, warecode, quantity, summ, identity_column
    FROM dbo.frontol__tranzt ORDER BY tranzcount"
  [ -n "$staging" ] && psql_run "SELECT kkmcode, fr_code, chnum, posnumber, doccode, nn, nnname, kolp, summa, summabn,
    identity_column FROM dbo.\"$staging\" ORDER BY posnumber"
  echo "\$ ls $kkm_dir"
  ls "$kkm_dir"
  echo
  echo "== The worker posts what it staged: the register sales document (008) as psql reads it:"
  for i in $(seq 1 150); do
    [ "$(psql_run_value "SELECT count(*) FROM dbo.spr008")" != "0" ] && break
    sleep 0.1
  done
  psql_show "SELECT identity_column, date, firm, sklad, kskod, kkmlist, ksnum, cur, f_autogenerated, summa, summasale,
    summabn FROM dbo.spr008"
  psql_run "SELECT ic, type, paytype, nn, ed, kolp, cena, summa, cenasale, summasale FROM dbo.spec008
    ORDER BY identity_column"
  psql_run "SELECT code, ic, spec_ic, nn, barcode, kolp FROM dbo.barcodes ORDER BY identity_column"
  psql_run "SELECT tranzcount, tranztype, code, ic FROM dbo.frontol__tranzt ORDER BY tranzcount"
  echo
  # --- cash-register upload (end) ---
  echo "== The download worker sent the demo register its goods and the discount scheme:"
  for i in $(seq 1 150); do
    [ -s "$work/kkm/goods.txt" ] && [ -s "$work/kkm/discounts.txt" ] && break
    sleep 0.1
  done
  for f in goods.txt discounts.txt; do
    echo "\$ cat $work/kkm/$f"
    iconv -f CP1251 -t UTF-8 "$work/kkm/$f" 2>/dev/null | tr -d '\r' || echo "(no file)"
  done
  echo
  echo "== The port server on port $ds_port answers HTTP with its stored script:"
  echo "\$ curl -s http://127.0.0.1:$ds_port/"
  curl -s --max-time 20 "http://127.0.0.1:$ds_port/"
  echo
  echo "== A price checker asks for barcode 4600000000017 (frame mode, then text mode):"
  echo "\$ python3 $pricecheck 127.0.0.1 $pc_port 4600000000017"
  python3 "$pricecheck" 127.0.0.1 "$pc_port" 4600000000017
  echo "\$ python3 $pricecheck --text 127.0.0.1 $pc_port 2000020012345"
  python3 "$pricecheck" --text 127.0.0.1 "$pc_port" 2000020012345
  echo
  # --- end of scheduled jobs, port servers and price checkers
  echo "== Node exchange: a second instance as node 0002 (a cash desk) on port $desk_rmk_port"
  desk_log="$work/desk.log"
  # --- node data exchange (begin) ---
  # The cash desk has a database of its own, with one goods row in it.
  desk_db=desk
  PGPASSWORD="$TAVRO_PG_PASSWORD" "${TAVRO_PG_BIN:-/usr/lib/postgresql/15/bin}/createdb" -h "$TAVRO_PG_HOST" \
    -p "$TAVRO_PG_PORT" -U "$TAVRO_PG_USER" "$desk_db"
  desk_sql() {
    PGPASSWORD="$TAVRO_PG_PASSWORD" "${TAVRO_PG_BIN:-/usr/lib/postgresql/15/bin}/psql" -q -X -v ON_ERROR_STOP=1 \
      -h "$TAVRO_PG_HOST" -p "$TAVRO_PG_PORT" -U "$TAVRO_PG_USER" -d "$desk_db" "$@"
  }
  for f in "$here"/db/*.sql; do PGOPTIONS="-c client_min_messages=warning" desk_sql -f "$f" >/dev/null; done
  PGOPTIONS="-c client_min_messages=warning" desk_sql -f "$here/db/roles/service_role.sql" >/dev/null
  echo "Node 0002's database $desk_db: schema loaded from db/."
  desk_sql -c "$nodes_sql"
  desk_sql -c "INSERT INTO dbo.exchangenodesinfo (node) VALUES ('0001');
    INSERT INTO dbo.sprres (rid, code, name, price) VALUES ('demo1', 'M1', 'Milk 1 l', 59.90)"
  # --- node data exchange (end) ---
  printf '%s\n' "$TAVRO_PG_SERVICE_PASSWORD" | "$bin/dunvane-settings" -sDESK \
    "SQLDRIVER=Tavro PostgreSQL" "SERVERNAME=$TAVRO_PG_HOST;PORT=$TAVRO_PG_PORT" \
    "DATABASENAME=$desk_db" "USERNAME=$TAVRO_PG_SERVICE_USER" "PASSWORD=-" \
    "PORT=$desk_port" "LISTENADDRESS=127.0.0.1" "ALLOWEDCLIENTS=127.0.0.1/32" "LOGFILENAME=$desk_log" \
    "RMKCNODE=0002" "RMKFOLDER=$work/nodes/0002" "RMKPORT=$desk_rmk_port" "RMKINTERVAL=$rmk_interval" \
    "RMKDLVINTVAL=$rmk_interval"
  "$bin/dunvane" -sDESK &
  desk_pid=$!
  for i in $(seq 1 100); do
    [ -f "$desk_log" ] && LC_ALL=C grep -qF -- "$started_text" "$desk_log" && break
    sleep 0.1
  done
  # --- node data exchange (begin) ---
  goods_sql="SELECT rid, name, price FROM dbo.sprres ORDER BY rid"
  echo "Node 0002's goods:"
  echo "\$ psql -d $desk_db -c \"$goods_sql\""
  desk_sql -c "$goods_sql"
  wait_goods() {
    local i
    for i in $(seq 1 300); do
      [ "$(psql_run_value "SELECT count(*) FROM dbo.sprres WHERE $1")" = 1 ] && return 0
      sleep 0.2
    done
    return 1
  }
  echo "Waiting for the first exchange (whole tables) to reach node 0001..."
  wait_goods "rid = 'demo1'" || echo "The goods row did not arrive." >&2
  echo "Node 0001's goods:"
  psql_run "$goods_sql"
  echo "Changing the price in node 0002's database:"
  echo "\$ psql -d $desk_db -c \"UPDATE dbo.sprres SET price = 64.50 WHERE rid = 'demo1'\""
  desk_sql -c "UPDATE dbo.sprres SET price = 64.50 WHERE rid = 'demo1'"
  arrived=0
  wait_goods "rid = 'demo1' AND price = 64.50" && arrived=1
  echo "Node 0001's goods after the next exchange:"
  psql_run "$goods_sql"
  echo "\$ ls $work/nodes/0001 $work/nodes/0002"
  ls "$work/nodes/0001" "$work/nodes/0002"
  # --- node data exchange (end) ---
  kill -TERM "$desk_pid"
  wait "$desk_pid" || true
  desk_pid=""
  kill -TERM "$service_pid"
  wait "$service_pid" || true
  service_pid=""
  echo
  echo "== The download worker's demo register: the cashier lists its profile wrote, one per cycle:"
  cat "$work/kkm/cashiers.txt" 2>/dev/null || show_log | grep -F "выгрузки данных" | tail -n 3 || true
  echo "== The service's log"
  echo "(Node 0001 calls node 0002 at every exchange interval from its own start; the"
  echo "calls before node 0002 was started above are refused, \"10061 ... actively refused\""
  echo "in the log, and the next call after its start goes through: that error is expected.)"
  show_log
  echo
  echo "== Node 0002's log"
  iconv -f CP1251 -t UTF-8 "$desk_log" 2>/dev/null | tr -d '\r' || true
  [ "$arrived" -eq 1 ]
  exit 0
fi

if wait_started; then
  echo "The service listens on $(bound_address) (Ctrl-C stops it). Try:"
  echo "  python3 $client 127.0.0.1 $port 'SELECT 1 AS one'"
  echo "  curl -s http://127.0.0.1:$ds_port/"
  echo "  python3 $pricecheck 127.0.0.1 $pc_port 4600000000017"
fi
follow_log
if wait "$service_pid"; then status=0; else status=$?; fi
service_pid=""
exit "$status"
