#!/usr/bin/env bash
# The benchmark figures of the README: builds the benchmarks and runs the package
# and verification benchmarks on both sample corpora (padded PDFs and a clerk's mix
# of compressed PDFs, JPEG scans and Word files; each written once under
# bench-data/), every pair three times, with the machine's load before and after.
# Each benchmark starts on a settled disk: what the one before wrote is synced
# first, so its write-back does not fall into the next one's time.
# Usage: scripts/bench_figures.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target kelvara-bench-package kelvara-bench-store > /dev/null
echo "machine: $(nproc) cores, $(uname -sr); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for corpus in "" --real; do
  for bench in kelvara-bench-store kelvara-bench-package; do
    sync
    sleep 5
    "$build"/bench/$bench $corpus
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
