#!/bin/bash
# Installs the Debian 12 packages Halvora builds and tests with. Nothing else is downloaded.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6gui6 qt6-qpa-plugins fonts-dejavu-core
  libsqlite3-dev libmariadb-dev mariadb-client mariadb-server
  zlib1g-dev libssl-dev openssl libpugixml-dev p7zip-full libcurl4-openssl-dev
  python3-aiosmtpd xvfb xauth dbus-daemon at-spi2-core libxcb1-dev libgtest-dev libgmock-dev
  gzip tar unzip procps clang-format gdb
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The tests start their own server; a packaged one left running is not needed.
