#!/usr/bin/env bash
# The main job (scripts/run-main.sh) with the programs of a build folder:
# once the service has opened its ports (the data-management port, the port
# server of DSPORTS and the price checker), every listening socket of the
# service process is bound to 127.0.0.1, as /proc/net/tcp shows, and none
# listens on every interface or on IPv6.
#
#   main_job_test.sh BUILD-FOLDER
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(mktemp)"
main=""
finish() {
  if [ -n "$main" ]; then
    kill -TERM "$main" 2>/dev/null || true
    wait "$main" 2>/dev/null || true
  fi
  rm -f "$out"
}
trap finish EXIT
fail() {
  echo "main_job_test: $*" >&2
  echo "--- the main job's output:" >&2
  cat "$out" >&2
  exit 1
}

TAVRO_SERVICE_BIN="$build/service" bash "$source_dir/scripts/run-main.sh" >"$out" 2>&1 &
main=$!

service=""
for _ in $(seq 1 600); do
  kill -0 "$main" 2>/dev/null || fail "the main job ended"
  if grep -q "^The service listens on" "$out"; then
    service="$(pgrep -P "$main" -x dunvane || true)"
    [ -n "$service" ] && break
  fi
  sleep 0.1
done
[ -n "$service" ] || fail "the service did not start"

# The inodes of the service's sockets, then its listening sockets (state 0A)
# in /proc/net/tcp and tcp6: local address and port in hex.
listeners() {
  local inodes
  inodes="$(find "/proc/$service/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | sed 's/[^0-9]//g' | sort -u)"
  [ -n "$inodes" ] || return 0
  awk -v inodes="$inodes" 'BEGIN { n = split(inodes, list, "\n"); for (i = 1; i <= n; i++) own[list[i]] = 1 }
    FNR > 1 && $4 == "0A" && ($10 in own) { print FILENAME, $2 }' /proc/net/tcp /proc/net/tcp6
}
found=""
for _ in $(seq 1 300); do
  found="$(listeners)"
  [ "$(printf '%s\n' "$found" | grep -c tcp)" -ge 3 ] && break
  sleep 0.1
done
[ "$(printf '%s\n' "$found" | grep -c tcp)" -ge 3 ] || fail "the service opened fewer than three ports: $found"
while read -r file address; do
  [ "$file" = /proc/net/tcp ] || fail "the service listens on IPv6: $address"
  case "$address" in
    0100007F:*) ;;
    *) fail "the service listens beyond 127.0.0.1: $address (hex, /proc/net/tcp)" ;;
  esac
done <<<"$found"
# The demo job EXCH runs the service's own exchange step for branch B1.
for _ in $(seq 1 300); do
  grep -q "Задание EXCH .* выполнено. Выгрузка данных завершилась успешно" "$out" && break
  sleep 0.1
done
grep -q "Задание EXCH .* выполнено. Выгрузка данных завершилась успешно" "$out" ||
  fail "the exchange job EXCH did not unload its package"
echo "main job: $(printf '%s\n' "$found" | wc -l) listening sockets, all on 127.0.0.1"
