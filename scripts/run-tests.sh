#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; prints how
# long the build and the tests took.
#
#   run-tests.sh             build/ as usual
#   run-tests.sh --sanitize  build-asan/, everything built with AddressSanitizer
#                            and UBSan (-DTAVRO_SANITIZE=ON); a memory error,
#                            undefined behaviour or leak fails its test
# TAVRO_WERROR=1 makes every compiler warning an error (CI sets it).
# TAVRO_JOBS=N builds and tests N at a time (default: ninja's own choice and
# two test programs per core), for a machine shared with others.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/install-deps.sh
installed=$SECONDS
if [ "${1:-}" = "--sanitize" ]; then
  export BUILD_DIR=build-asan CMAKE_ARGS="-DTAVRO_SANITIZE=ON"
  export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_init_order=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
  # The sanitizers' frames are several times larger and a script call keeps
  # 1 MiB of stack in reserve under them: deep script recursion that fits
  # the usual 8 MiB main-thread stack needs 32 MiB here.
  ulimit -s 32768 || echo "The stack limit stays at $(ulimit -s) KiB: deep script recursion may fail." >&2
fi
jobs="${TAVRO_JOBS:-}"
bash scripts/build.sh ${jobs:+-j"$jobs"}
built=$SECONDS
status=0
# Most test programs spend their time waiting (X servers, cupsd, database
# clusters, office conversions) rather than computing, and each picks its
# own display, ports and folders: twice as many run at once as there are
# cores. TAVRO_TEST_JOBS sets another number (TAVRO_JOBS sets both).
test_jobs="${TAVRO_TEST_JOBS:-${jobs:-$(($(nproc) * 2))}}"
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j"$test_jobs") || status=$?
minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
size="$(du -sm "${BUILD_DIR:-build}" | cut -f1)"
echo "Packages $(minutes $((installed - start))), build $(minutes $((built - installed))), tests $(minutes $((SECONDS - built))) on $(nproc) cores; total $(minutes $((SECONDS - start))); build folder ${size} MB."
exit $status
