#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and runs every one of them;
# each prints its figures beside those of its peer, measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_BENCH=ON >/dev/null
ninja -C build-bench interp_runner $(cd bench && ls *.cpp 2>/dev/null | sed 's/\.cpp$//; s/^/bench_/')
status=0
for program in build-bench/bench/bench_*; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" || status=1
done
# The language beside Lua 5.4 and Python 3.
echo "== interp_bench"
python3 bench/interp_bench.py build-bench/tests/script/runner/interp_runner || status=1
exit $status
