#!/usr/bin/env bash
# JavaScriptCore's settings compared on the whole workload: start-up and memory against the
# floor, the main page with a year of tasks and with the largest store, and the program at rest
# and with a 1 Hz send_time_update stream. Each setting is given to the program only (the floor
# keeps its own) through PROGRAM_ENV, naming every JavaScriptCore variable the program sets
# itself, so that the program's own choice does not leak into the others; its other settings
# for WebKit's processes (the allocator, the renderer) hold in every row. The settings take
# turns in ROUNDS rounds (default 3), so that a change of load on the machine falls on all of
# them; the table holds the medians over the rounds. Not part of `make bench`: about two
# minutes per setting and round.
#
#   bench/jsc/compare.sh BUILD_DIR        (or: make bench-jsc)
#
# Per setting and round: RUNS (default 2) start-up runs, RUNS_PAGES (default 1) page runs,
# IDLE_SECONDS (default 20) per idle phase, IDLE_SCENARIOS (default "idle stream"; with
# "minimised" the table shows a running task too). SETTINGS picks rows by number ("1 3").
set -euo pipefail
build=$(cd "${1:?usage: compare.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
bench=$(dirname "$here")

# The collector's marker threads: WebKit's default is one per core.
n=$(nproc)
settings=(
  "interpreter only|JSC_useJIT=false JSC_numberOfGCMarkers=$n"
  "baseline JIT|JSC_useJIT=true JSC_useDFGJIT=false JSC_numberOfGCMarkers=$n"
  "baseline + DFG|JSC_useJIT=true JSC_useDFGJIT=true JSC_useFTLJIT=false JSC_numberOfGCMarkers=$n"
  "all tiers (WebKit's default)|JSC_useJIT=true JSC_useDFGJIT=true JSC_useFTLJIT=true JSC_numberOfGCMarkers=$n"
  "interpreter, 1 GC marker|JSC_useJIT=false JSC_numberOfGCMarkers=1"
  "interpreter, 2 GC markers|JSC_useJIT=false JSC_numberOfGCMarkers=2"
  "baseline + DFG, 1 GC marker|JSC_useJIT=true JSC_useDFGJIT=true JSC_useFTLJIT=false JSC_numberOfGCMarkers=1"
  "all tiers, 1 GC marker|JSC_useJIT=true JSC_useDFGJIT=true JSC_useFTLJIT=true JSC_numberOfGCMarkers=1"
  "all tiers, 1 GC marker, JIT on the page's thread|JSC_useJIT=true JSC_useDFGJIT=true JSC_useFTLJIT=true JSC_numberOfGCMarkers=1 JSC_useConcurrentJIT=false"
)
read -r -a picked <<<"${SETTINGS:-$(seq -s ' ' 1 ${#settings[@]})}"

work=$(mktemp -d /tmp/jsc-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
for round in $(seq "${ROUNDS:-3}"); do
  for n in "${picked[@]}"; do
    IFS='|' read -r name env <<<"${settings[$((n - 1))]}"
    echo "== round $round, $n. $name: $env"
    echo "$name" >"$work/$n.name"
    export PROGRAM_ENV=$env BENCH_JSON=$work/$n.jsonl
    RUNS=${RUNS:-2} "$bench/startup/run.sh" "$build" >/dev/null || echo "(start-up failed)"
    RUNS=${RUNS_PAGES:-1} "$bench/pages/run.sh" "$build" >/dev/null || echo "(pages failed)"
    IDLE_SCENARIOS=${IDLE_SCENARIOS:-idle stream} IDLE_SECONDS=${IDLE_SECONDS:-20} "$bench/idle/run.sh" "$build" >/dev/null || echo "(idle failed)"
  done
done
node "$here/table.mjs" "$work" "${picked[@]}"
