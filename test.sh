#!/usr/bin/env bash
# Builds everything and runs every test through CTest (windows run offscreen).
#   ./test.sh              the normal build in build/
#   ./test.sh --sanitize   a build with AddressSanitizer and UndefinedBehaviorSanitizer
#                          in build-sanitize/, then the same suite (the import fuzz
#                          test among it); any finding fails the run
# Further arguments go to ctest.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
. "$top/scripts/deps.sh"
kelvara_install_deps
if [ "${1:-}" = "--sanitize" ]; then
  shift
  kelvara_build "$top" "$top/build-sanitize" -DKELVARA_SANITIZE=ON
  cd "$top/build-sanitize"
  # Leak reports of the windowing libraries are not ours to fix; memory errors and
  # undefined behaviour stop the test that meets them.
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  # Every tracked source file formatted as .clang-format says, and no warnings.
  "$top/scripts/check_format.sh"
  kelvara_build "$top" "$top/build" -DKELVARA_WERROR=ON
  # The benchmarks are not run here, but they must keep building.
  cmake --build "$top/build" --target kelvara-bench-store kelvara-bench-package kelvara-bench-xls kelvara-bench-startup \
    kelvara-bench-receive-crash
  cd "$top/build"
fi
ctest --output-on-failure -j"$(nproc)" "$@"
