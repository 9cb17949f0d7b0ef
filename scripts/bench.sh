#!/usr/bin/env bash
# Runs every benchmark and prints its figures; none of them fails a build. Figures taken while
# other work loads the machine are provisional: the load is printed before and after.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
load() { echo "bench: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) ($1)"; }
load before
for script in bench/*/run.sh; do
  [ -x "$script" ] || continue
  echo "== ${script%/run.sh}"
  "$script" "$build" || echo "(benchmark ${script} failed)"
done
load after
