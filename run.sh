#!/usr/bin/env bash
# Builds the program, writes a sample program folder for a stage when there is none
# yet (sample/<stage>/), and starts the program from it.
#   ./run.sh            project application stage (lxps)
#   ./run.sh mlps       any stage key: lxps, mlps, dwcj, cycj, ktbg, zqjc, jtys, ...
#   ./run.sh lxps --open   open-project mode (only when the folder is first written)
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
. "$top/scripts/deps.sh"
kelvara_install_deps
kelvara_build "$top"

stage=${1:-lxps}
shift || true
folder="$top/sample/$stage"
if [ ! -f "$folder/db/drovik.db" ]; then
  "$top/build/tools/sampledb/kelvara-sampledb" --stage "$stage" "$@" "$folder"
fi
# The program finds db/ and export/ beside its executable.
cp -f "$top/build/src/kelvara" "$folder/kelvara"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting with the offscreen platform (Ctrl+C ends it)."
  export QT_QPA_PLATFORM=offscreen
fi
exec "$folder/kelvara"
