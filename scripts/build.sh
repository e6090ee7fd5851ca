#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache when present).
#
#   build.sh [NINJA-ARGUMENTS]   e.g. build.sh -j4, build.sh dunvane
set -euo pipefail
cd "$(dirname "$0")/.."
type="${BUILD_TYPE:-RelWithDebInfo}"
echo "Configuring the build in build/ (CMake, Ninja generator, $type; a first run checks the compiler and libraries)..."
mkdir -p build
if ! cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$type" >build/configure.log 2>&1; then
  cat build/configure.log >&2
  echo "Configuring failed (its output is above and in build/configure.log)." >&2
  exit 1
fi
echo "Building ${*:-everything} (ninja -C build $*)..."
ninja -C build "$@"
