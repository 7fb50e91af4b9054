#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Idempotent: packages already present are left as they are.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config make git
  clang libclang-rt-14-dev
  # Qt 6 widgets, print support and the Chinese catalog of the standard dialogs
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-translations-l10n libgl-dev libxkbcommon-dev
  # storage, passwords, calendar, document container
  libsqlcipher-dev sqlcipher sqlite3 libsodium-dev libnova-dev libquazip1-qt6-dev zlib1g-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev poppler-utils xvfb xauth
  # CJK faces that stand in for the Windows faces the documents name
  fonts-arphic-ukai fonts-arphic-uming fonts-wqy-zenhei fonts-noto-cjk fontconfig
  # toolbar pictures
  adwaita-icon-theme
  # opens old .doc records
  libreoffice-writer-nogui
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
