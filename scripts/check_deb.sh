#!/usr/bin/env bash
# Builds the Debian package in a build folder (cpack -G DEB), lists what it holds
# and starts its command-line companion from the unpacked package with an empty
# user data folder: the first start makes the user's folder with a working database.
# Usage: scripts/check_deb.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/kelvara_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --contents "$deb" > "$work/contents"
missing=0
for path in ./usr/bin/kelvara ./usr/bin/kelvara-cli ./usr/share/kelvara/drovik.db ./usr/share/kelvara/template.doc \
            ./usr/share/applications/kelvara.desktop ./usr/share/icons/hicolor/48x48/apps/kelvara.png; do
  if grep -q " $path\$" "$work/contents"; then echo "holds $path"; else echo "MISSING $path"; missing=1; fi
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for dep in libqt6widgets6 libqt6pdf6 libqt6pdfwidgets6 libsqlite3-0 libzip4 libssl3 libsodium23; do
  case "$depends" in *"$dep"*) ;; *) echo "MISSING dependency $dep"; missing=1 ;; esac
done

# The installed companion, first start: the user's folder is made and works.
dpkg-deb -x "$deb" "$work/root"
export XDG_DATA_HOME="$work/home"
(cd "$work/root" && ./usr/bin/kelvara-cli verify) > "$work/verify.log" 2>&1 || { cat "$work/verify.log"; missing=1; }
if [ -f "$XDG_DATA_HOME/kelvara/db/drovik.db" ]; then echo "first start made $XDG_DATA_HOME/kelvara"; else echo "MISSING user folder"; missing=1; fi
cat "$work/verify.log"
exit $missing
