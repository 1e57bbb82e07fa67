#!/usr/bin/env bash
# Fails when a tracked C++ source file is not formatted as .clang-format says.
# Without clang-format (the set-up script installs it) the check is skipped with a note.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if ! command -v clang-format >/dev/null 2>&1; then
  echo "note: clang-format is not installed; the format check is skipped" >&2
  exit 0
fi
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests tools bench -name '*.cpp' -o -name '*.h')
bad=()
for f in $files; do
  clang-format --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "Not formatted as .clang-format says (run: clang-format -i FILE):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format check: $(echo "$files" | wc -w) files formatted"
