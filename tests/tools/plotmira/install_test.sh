#!/usr/bin/env bash
# cmake --install of the chart program's build folder (into a staging folder): it
# lands in the prefix's bin and draws the chart of a parameter file.
#
#   install_test.sh BUILD-FOLDER
set -euo pipefail
build="$1"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build/tools/plotmira" >/dev/null
prefix="$(sed -n "s/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p" "$build/CMakeCache.txt")"
program="$stage$prefix/bin/plotmira"
fail() { echo "install_test: $*" >&2; exit 1; }
[ -x "$program" ] || fail "$prefix/bin/plotmira is not installed"
printf 'ДИАГРАММА.ИМЯФАЙЛА= "%s/chart.png";\r\nДИАГРАММА.ВЫСОТА= 30;\r\nДИАГРАММА.ШИРИНА= 40;\r\n1;2;3\r\n' "$stage" |
  iconv -f UTF-8 -t CP1251 >"$stage/chart.txt"
"$program" "$stage/chart.txt" || fail "the installed plotmira failed"
[ "$(identify -format '%m %wx%h' "$stage/chart.png")" = "PNG 40x30" ] || fail "no 40x30 PNG was drawn"
echo "installed: $prefix/bin/plotmira"
