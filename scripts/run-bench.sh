#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and runs every one of them;
# each prints its figures beside those of its peer, measured in the same run,
# and a line "goal | <what> | <median> | <bound> | met|missed" for each of
# its goals (bench::Goal in bench/bench_timing.h; "none | -" for a ratio
# without a goal). The run ends with a summary of those lines, one a goal,
# as a Markdown table, and a line for a bench that failed or printed none.
#
#   run-bench.sh           at the sizes the figures are quoted at
#   run-bench.sh --small   a quick run: the programs that take a size (their
#                          first argument) at a small one, from the list below
set -euo pipefail
cd "$(dirname "$0")/.."
# Small sizes, in each program's own unit (rows, megabytes, clients, ...).
declare -A small=(
  [calvex_bench]=50000 [cells_bench]=1000 [compile_bench]=50000 [context_walk_bench]=50000
  [designer_start_bench]=50 [designer_windows_bench]=1000 [dictionaries_bench]=500
  [directory_unload_bench]=2000 [dispatch_bench]=50000 [dnd_payload_bench]=10000 [download_bench]=2000
  [editor_bench]=10000 [enter_text_bench]=128 [exchange_packages_bench]=5000 [export_bench]=5000
  [form_fill_bench]=1000 [frontol_import_bench]=5000 [ftp_job_bench]=10 [grid_export_bench]=5000
  [grid_fill_bench]=20 [grid_load_bench]=20000 [grid_marks_bench]=100000 [grid_object_bench]=100000
  [grid_parts_bench]=100000 [grid_paste_bench]=1000 [host_import_bench]=5000 [images_bench]=512
  [json_bench]=50000 [listbox_object_bench]=10000 [listview_bench]=1000 [mail_bench]=2 [ndx_bench]=50000
  [net_bench]=5000 [nodes_bench]=5 [odbc_read]=50000 [package_send_bench]=2 [paint_bench]=2
  [picture_bench]=20 [posting_bench]=5000 [pricecheck_bench]=1000 [report_generation_bench]=2000
  [rule_unload_bench]=500 [select_filter_bench]=5000 [service_bench]=20 [table_bench]=50000
  [template_bench]=1000 [template_find_bench]=5 [templateview_bench]=20 [transfer_bench]=5
  [tree_load_bench]=10000 [tree_walk_bench]=10000 [upload_bench]=50000 [widget_refresh_bench]=100
  [window_members_bench]=50000 [windows_bench]=100000
)
quick=0
[ "${1:-}" = "--small" ] && quick=1
# nodedata_bench takes its rows from the environment (its arguments start
# its own child runs).
[ "$quick" = 1 ] && export TAVRO_NODEDATA_ROWS="${TAVRO_NODEDATA_ROWS:-20000}"
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_BENCH=ON >/dev/null
ninja -C build-bench interp_runner $(cd bench && ls *.cpp 2>/dev/null | sed 's/\.cpp$//; s/^/bench_/')
# Waits, three minutes at most, until the one-minute load average falls to
# a quarter of the CPUs (1.5 at least): a bench that runs many clients or
# servers leaves the machine busy for a while after it ends, and the next
# bench's times would carry that.
settle() {
  local limit waited=0
  limit="$(awk -v n="$(nproc)" 'BEGIN { l = n / 4; if (l < 1.5) l = 1.5; print l }')"
  while [ "$waited" -lt 180 ] && awk -v l="$limit" '{ exit !($1 > l) }' /proc/loadavg; do
    sleep 5
    waited=$((waited + 5))
  done
  if [ "$waited" -gt 0 ]; then
    echo "(waited ${waited} s for the load average to fall to $limit: $(cut -d' ' -f1-3 /proc/loadavg))"
  fi
}
status=0
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
for program in build-bench/bench/bench_*; do
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  name="${name#bench_}"
  size=""
  [ "$quick" = 1 ] && size="${small[$name]:-}"
  settle
  echo "== bench_$name${size:+ $size}"
  # shellcheck disable=SC2086
  if ! "$program" $size 2>&1 | tee "$logs/$name.log"; then
    status=1
    echo "exit" >"$logs/$name.failed"
  fi
done
# The language beside Lua 5.4 and Python 3.
settle
echo "== interp_bench"
if ! python3 bench/interp_bench.py build-bench/tests/script/runner/interp_runner 2>&1 | tee "$logs/interp_bench.log"; then
  status=1
  echo "exit" >"$logs/interp_bench.failed"
fi

# The summary: every goal line of every bench, by the medians.
echo
echo "== summary$([ "$quick" = 1 ] && echo " (--small: not the sizes the goals are quoted at)"); load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| bench | goal | median | bound | met |"
echo "|---|---|---|---|---|"
met=0
missed=0
for log in "$logs"/*.log; do
  name="$(basename "$log" .log)"
  printed=0
  while IFS= read -r line; do
    printed=1
    echo "| ${name%_bench} | ${line#goal | } |"
    case "$line" in
      *" | met") met=$((met + 1)) ;;
      *" | missed") missed=$((missed + 1)) ;;
    esac
  done < <(grep -a '^goal | ' "$log")
  if [ -e "$logs/$name.failed" ]; then
    echo "| ${name%_bench} | the bench failed | - | - | failed |"
  elif [ "$printed" = 0 ]; then
    echo "| ${name%_bench} | no goal line printed | - | - | - |"
  fi
done
echo "goals met: $met, missed: $missed; benches failed: $(find "$logs" -name '*.failed' | wc -l)"
exit $status
