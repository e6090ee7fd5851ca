#!/usr/bin/env bash
# Runs one test command in a folder of its own: it is the command's current
# folder, temporary folder, home, settings and caches, so that files a test
# or a program under test leaves behind (logs written to the current folder,
# temporary files, ~/.odbc.ini, dconf's cache) never reach the machine's /tmp,
# the user's home or the build folder. The folder goes when the command
# ends; what was left in it is named on the output for the test's log.
set -u
box="$(mktemp -d "${TMPDIR:-/tmp}/tavro-box.XXXXXX")" || exit 1
# Servers the tests start under their own users (postgres, dovecot) pass
# through to the folders opened to them.
chmod 0711 "$box"
mkdir -m 0711 "$box/tmp" "$box/home" "$box/work"
export TMPDIR="$box/tmp" TEST_TMPDIR="$box/tmp" HOME="$box/home"
export XDG_CONFIG_HOME="$box/home/.config" XDG_CACHE_HOME="$box/home/.cache" XDG_DATA_HOME="$box/home/.local/share"
cd "$box/work" || exit 1
"$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
status=0
while :; do
  wait "$child"
  status=$?
  # A trapped signal ends the wait early; wait again for the command itself.
  kill -0 "$child" 2>/dev/null || break
done
left="$(cd "$box" && find tmp home work -mindepth 1 -maxdepth 2 2>/dev/null | head -20)"
[ -n "$left" ] && printf 'Left in the test'"'"'s own folder (removed):\n%s\n' "$left"
rm -rf "$box"
exit "$status"
