#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache when present).
#
#   build.sh [NINJA-ARGUMENTS]   e.g. build.sh -j4, build.sh dunvane
#
# BUILD_DIR names another folder and CMAKE_ARGS adds configure options
# (run-tests.sh --sanitize uses both). TAVRO_WERROR=1 makes every warning an
# error (CI sets it); without it the folder builds with warnings as warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
type="${BUILD_TYPE:-RelWithDebInfo}"
dir="${BUILD_DIR:-build}"
echo "Configuring the build in $dir/ (CMake, Ninja generator, $type; a first run checks the compiler and libraries)..."
mkdir -p "$dir"
werror=OFF
[ "${TAVRO_WERROR:-0}" = 1 ] && werror=ON
# shellcheck disable=SC2086
if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DTAVRO_WERROR=$werror ${CMAKE_ARGS:-} \
  >"$dir/configure.log" 2>&1; then
  cat "$dir/configure.log" >&2
  echo "Configuring failed (its output is above and in $dir/configure.log)." >&2
  exit 1
fi
echo "Building ${*:-everything} (ninja -C $dir $*)..."
ninja -C "$dir" "$@"
