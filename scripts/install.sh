#!/usr/bin/env bash
# Builds the service and installs it on this machine as a systemd service.
#
#   install.sh [PREFIX]     PREFIX defaults to /usr/local
#
# Puts dunvane, dunvane-settings and dunvane-event into PREFIX/bin and the unit dunvane.service
# into PREFIX/lib/systemd/system (cmake --install), makes the system user
# tavro, its settings folder /etc/tavro/registry and its log folder
# /var/log/tavro, and reloads systemd. Into a new settings folder it writes
# ALLOWEDCLIENTS=127.0.0.1/32 alone: until the README's steps open it to the
# branches, the service accepts clients of this machine only. It writes no
# other setting and does not start the service: the README says how.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="${1:-/usr/local}"
if [ "$(id -u)" -ne 0 ]; then
  echo "install.sh: run as root (it installs packages, programs and a system user)" >&2
  exit 1
fi

bash scripts/install-deps.sh
echo "Configuring with the install prefix $prefix..."
mkdir -p build
cmake -S . -B build -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix" >build/configure.log 2>&1 ||
  { cat build/configure.log >&2; exit 1; }
bash scripts/build.sh dunvane dunvane-settings dunvane-event
cmake --install build

if ! id tavro >/dev/null 2>&1; then
  echo "Adding the system user tavro..."
  useradd --system --user-group --home-dir /var/lib/tavro --no-create-home --shell /usr/sbin/nologin tavro
fi
new_settings=0
[ -e /etc/tavro/registry/HKEY_LOCAL_MACHINE.reg ] || new_settings=1
install -d -o tavro -g tavro -m 0700 /etc/tavro /etc/tavro/registry
install -d -o tavro -g tavro -m 0750 /var/log/tavro
if [ "$new_settings" -eq 1 ]; then
  echo "New settings in /etc/tavro/registry: ALLOWEDCLIENTS=127.0.0.1/32 (clients of this machine only)..."
  (cd / && runuser -u tavro -- env TAVRO_REGISTRY_DIR=/etc/tavro/registry "$prefix/bin/dunvane-settings" -s \
    ALLOWEDCLIENTS=127.0.0.1/32)
fi
if [ -d /run/systemd/system ]; then
  systemctl daemon-reload
fi

cat <<TEXT
Installed $prefix/bin/dunvane, $prefix/bin/dunvane-settings, $prefix/bin/dunvane-event and the unit dunvane.service.
Next: write the settings as the user tavro, then start the service:
  runuser -u tavro -- env TAVRO_REGISTRY_DIR=/etc/tavro/registry $prefix/bin/dunvane-settings -s \\
    SQLDRIVER=... SERVERNAME=... DATABASENAME=... USERNAME=tavro_service PASSWORD=- PORT=... \\
    LISTENADDRESS=... 'ALLOWEDCLIENTS=127.0.0.1/32;BRANCH-ADDRESSES' LOGFILENAME=/var/log/tavro/dunvane.log
  systemctl enable --now dunvane
TEXT
