#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any
# of them is missing. Sourced by run.sh and test.sh.
set -euo pipefail

KELVARA_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libsqlite3-dev zlib1g-dev libzip-dev libpcre2-dev libssl-dev libdeflate-dev
  # Sealing and signing packages.
  libsodium-dev
  # The document viewer and the thumbnails: PDFs, and TIFF scans.
  qt6-pdf-dev qt6-image-formats-plugins
  libgtest-dev libgmock-dev
  python3 python3-xlrd
  fonts-wqy-microhei
  # Qt's own Chinese texts for the standard dialogs; the icon theme and the SVG
  # icon engine for the tool bars.
  qt6-translations-l10n adwaita-icon-theme libqt6svg6
  sqlite3
  # An independent zip reader for the package tests; zip for the package benchmark.
  unzip zip
  # The format check of the test command.
  clang-format
  # Opens exported workbooks for the user; the tests also read them back with it.
  libreoffice-calc-nogui poppler-utils
)

kelvara_missing_packages() {
  local p
  for p in "${KELVARA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

kelvara_install_deps() {
  local missing
  missing=$(kelvara_missing_packages)
  [ -z "$missing" ] && return 0
  echo "Installing: $(echo $missing | tr '\n' ' ')"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "Missing packages and no sudo: $missing" >&2; return 1; }
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

# kelvara_build TOP [BUILD_DIR [CMAKE_OPTION...]]
kelvara_build() {
  local top=$1
  local dir=${2:-$top/build}
  shift $(( $# > 1 ? 2 : 1 ))
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}
