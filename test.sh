#!/usr/bin/env bash
# Builds everything and runs every test through CTest (windows run offscreen).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
. "$top/scripts/deps.sh"
kelvara_install_deps
kelvara_build "$top"
cd "$top/build"
ctest --output-on-failure -j"$(nproc)" "$@"
