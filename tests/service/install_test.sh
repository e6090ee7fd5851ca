#!/usr/bin/env bash
# cmake --install of a build folder (into a staging folder): the two programs
# land in the prefix's bin, the systemd unit in the unit folder, and the
# unit starts the installed program, which runs.
#
#   install_test.sh BUILD-FOLDER
set -euo pipefail
build="$1"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" >/dev/null
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
prefix="$(cache CMAKE_INSTALL_PREFIX)"
units="$(cache TAVRO_SYSTEMD_UNIT_DIR)"
fail() { echo "install_test: $*" >&2; exit 1; }
for program in dunvane dunvane-settings dunvane-event; do
  [ -x "$stage$prefix/bin/$program" ] || fail "$prefix/bin/$program is not installed"
done
unit="$stage$units/dunvane.service"
[ -f "$unit" ] || fail "$units/dunvane.service is not installed"
grep -qx "ExecStart=$prefix/bin/dunvane -s" "$unit" || fail "the unit does not start $prefix/bin/dunvane: $(grep ExecStart "$unit")"
# The installed program runs: without a service manager it fails in the
# dispatcher and says so in its log.
work="$stage/run"
mkdir "$work"
(cd "$work" && TAVRO_REGISTRY_DIR="$work" "$stage$prefix/bin/dunvane" >/dev/null 2>&1) && fail "dunvane with no argument exited 0"
grep -aq "StartServiceCtrlDispatcher" "$work/dive.log" || fail "the installed dunvane wrote no log"
echo "installed: $prefix/bin/dunvane, $prefix/bin/dunvane-settings, $units/dunvane.service"
