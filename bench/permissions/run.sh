#!/usr/bin/env bash
# Start-up cost of the permission tables: carried ready-made against derived at start.
#
#   bench/permissions/run.sh BUILD_DIR
#
# RUNS (default 15) fresh processes of each, alternating; prints the medians, in microseconds,
# of the first call in a process (what start-up pays) and of warm repeated calls.
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
bench=$build/bench/permissions/permissions_bench
[ -x "$bench" ] || { echo "run.sh: $bench is missing; build first" >&2; exit 2; }
runs=${RUNS:-15}
out=$(for _ in $(seq "$runs"); do "$bench" carried; "$bench" derived; done)
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for mode in carried derived; do
  first=$(awk -v m="$mode" '$1 == m { print $3 }' <<<"$out" | median)
  warm=$(awk -v m="$mode" '$1 == m { print $5 }' <<<"$out" | median)
  echo "permission tables, $mode: first call ${first} us, warm ${warm} us (medians of $runs)"
done
