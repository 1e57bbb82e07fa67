#!/usr/bin/env bash
# Regenerates data/template.doc (Word 97 format) from questionnaire.html with
# LibreOffice. Only needed when the questionnaire changes; the result is committed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
soffice --headless --norestore -env:UserInstallation=file://"$out"/profile \
  --infilter="HTML (StarWriter)" --convert-to 'doc:MS Word 97' --outdir "$out" "$here/questionnaire.html" >/dev/null
cp "$out/questionnaire.doc" "$here/../../data/template.doc"
echo "wrote data/template.doc"
