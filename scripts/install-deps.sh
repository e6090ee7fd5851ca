#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format lld
  zlib1g-dev libbz2-dev bzip2 libcurl4-openssl-dev libssl-dev libmbedtls-dev libzint-dev
  unixodbc unixodbc-dev libsqliteodbc odbc-postgresql postgresql sqlite3
  libcairo2-dev libpng-dev libjpeg-dev libgif-dev libfreetype-dev libfontconfig-dev libx11-dev fonts-liberation fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev python3
  python3-num2words python3-babel nlohmann-json3-dev python3-dbfread python3-dbf
  libsqlite3-dev
  lua5.4 liblua5.4-dev
  time
  openssl ca-certificates curl socat python3-pyftpdlib netcat-openbsd
  xvfb xdotool imagemagick xclip x11-xkb-utils libxkbcommon-dev libxfixes-dev gdb openbox
  zbar-tools dmtx-utils zxing-cpp-tools
  media-types python3-aiosmtpd dovecot-core dovecot-pop3d
  libxml2-utils python3-sqlglot python3-pil
  poppler-utils
  libreoffice-calc-nogui libreoffice-writer-nogui python3-uno python3-openpyxl chromium
  libcups2-dev cups-daemon cups-client printer-driver-cups-pdf libpaper-utils
  python3-psycopg2
  slapd ldap-utils libldap-dev
  valgrind
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing ${#missing[@]} Debian packages and what they depend on (on a fresh Debian 12 about"
  echo "600 MB to download and 2.2 GB on disk; apt shows its progress): ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=1200 install -y --no-install-recommends "${missing[@]}"
fi
