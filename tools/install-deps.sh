#!/bin/sh
# Installs the Debian 12 packages that building, running and testing Torvana need.
# Idempotent: does nothing when everything is there. Run as root (or with sudo).
set -e
PKGS="cmake ninja-build g++ pkg-config ccache clang-format-14
qt6-base-dev qt6-serialport-dev qt6-translations-l10n libqt6sql6-sqlite libqt6opengl6-dev
libzip-dev libshp-dev libjpeg-dev libsqlite3-dev sqlite3
libbenchmark-dev fonts-liberation2 poppler-utils xvfb xauth cups"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
