#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; prints how
# long the build and the tests took.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/install-deps.sh
installed=$SECONDS
bash scripts/build.sh
built=$SECONDS
status=0
(cd build && ctest --output-on-failure -j"$(nproc)") || status=$?
minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
echo "Packages $(minutes $((installed - start))), build $(minutes $((built - installed))), tests $(minutes $((SECONDS - built))) on $(nproc) cores; total $(minutes $((SECONDS - start)))."
exit $status
