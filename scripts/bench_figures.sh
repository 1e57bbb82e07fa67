#!/usr/bin/env bash
# The benchmark figures of the README, as one command: builds the benchmarks and
# runs the store (CheckFiles, VerifyDB, snapshot, undo), package (make, receive,
# their peak memory, sealed against plain) and start-up benchmarks on the large
# sample and on the ten-times corpus (each written once when missing), every pair
# three times, the start-up three times. Each benchmark starts on a settled disk:
# what the one before wrote is synced first, so its write-back does not fall into
# the next one's time. It ends with one table per corpus: the work, our median,
# the reference's median, the median ratio and the target, with the machine's
# load before and after.
#
# Usage: scripts/bench_figures.sh [BUILD_FOLDER]   (default: build)
# Where the corpora live (each holds store/ and startup/, or store-ten/ and
# startup-ten/):
#   KELVARA_BENCH_DATA  the large sample (default: bench-data)
#   KELVARA_BENCH_TEN   the ten-times corpus, about 11 GB, and the package
#                       benchmark's scratch beside it, up to about 20 GB while it
#                       runs (default: KELVARA_BENCH_DATA)
# KELVARA_BENCH_ONLY=large (or ten) runs one corpus alone: the large sample takes
# a few minutes, the ten-times corpus about twenty.
# Needs sqlite3 and tar.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
data=${KELVARA_BENCH_DATA:-bench-data}
ten=${KELVARA_BENCH_TEN:-$data}
cmake --build "$build" --target kelvara-bench-package kelvara-bench-store kelvara-bench-startup > /dev/null
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

settle() {
  sync
  sleep 5
}

# corpus NAME FLAG STORE_FOLDER STARTUP_FOLDER
corpus() {
  local log=$logs/$1
  echo "== $1"
  echo "load|before|$(cut -d' ' -f1-3 /proc/loadavg)" >> "$log"
  for bench in store package; do
    settle
    "$build"/bench/kelvara-bench-$bench $2 "$3" | tee -a "$log"
  done
  for run in 1 2 3; do
    settle
    "$build"/bench/kelvara-bench-startup $2 "$4" | tee -a "$log"
  done
  echo "load|after|$(cut -d' ' -f1-3 /proc/loadavg)" >> "$log"
}

echo "machine: $(nproc) cores, $(uname -sr); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
only=${KELVARA_BENCH_ONLY:-}
if [ "$only" != ten ]; then
  corpus "large sample (5,000 projects, 2,000 units, 20,000 documents)" "" "$data/store" "$data/startup"
fi
if [ "$only" != large ]; then
  corpus "ten times (50,000 projects, 20,000 units, 200,000 documents)" --ten "$ten/store-ten" "$ten/startup-ten"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# The tables, from the benchmarks' summary lines (summary|work|ours|reference|
# ratio|target); a work printed more than once (the start-up) shows the median
# of each column.
/usr/bin/python3 - "$logs" <<'PY'
import os, re, statistics, sys

def median(cells):
    numbers = [re.match(r"[-+]?[0-9]+(\.[0-9]+)?", c) for c in cells]
    if any(n is None for n in numbers):
        return cells[0]
    unit = cells[0][numbers[0].end():]
    value = statistics.median(float(n.group()) for n in numbers)
    decimals = len(numbers[0].group().partition(".")[2])
    return f"{value:.{decimals}f}{unit}"

for name in sorted(os.listdir(sys.argv[1]), key=lambda n: n.startswith("ten")):
    works, load = {}, {}
    for line in open(os.path.join(sys.argv[1], name), encoding="utf-8"):
        parts = line.rstrip("\n").split("|")
        if parts[0] == "summary" and len(parts) == 6:
            works.setdefault(parts[1], []).append(parts[2:])
        elif parts[0] == "load" and len(parts) == 3:
            load[parts[1]] = parts[2]
    rows = [("work", "ours", "reference", "ratio", "target")]
    for work, lines in works.items():
        rows.append((work,) + tuple(median([l[i] for l in lines]) for i in range(3)) + (lines[0][3],))
    widths = [max(len(r[i]) for r in rows) for i in range(5)]
    print(f"\n{name}; load before {load.get('before', '?')}, after {load.get('after', '?')}")
    for r in rows:
        print("  " + "  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths))).rstrip())
PY
