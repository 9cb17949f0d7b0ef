#!/usr/bin/env bash
# Start-up time and private memory of the program against the floor (one window, one web view,
# one tiny page from a custom scheme), under a virtual display when there is none.
#
#   bench/startup/run.sh BUILD_DIR
#
# Start-up: from exec to the main page's first script (its mount writes the log record
# "Tasks loaded successfully"; the floor's page logs "floor first script"). Memory: USS summed
# over the program and WebKit's processes, with every window created and every page loaded.
# RUNS (default 7) runs of each, alternating, after one warm-up run; medians are compared.
set -euo pipefail

build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
runs=${RUNS:-7}
settle_ms=${SETTLE_MS:-2500}
program=$build/kestrelpad
floor=$build/bench/startup/startup_floor
measure=$build/bench/startup/startup_measure
program_marker=${PROGRAM_MARKER:-'Tasks loaded successfully|CONSOLE ERROR Log error'}
floor_marker='floor first script'
for f in "$program" "$floor" "$measure"; do
  [ -x "$f" ] || { echo "run.sh: $f is missing; build first" >&2; exit 2; }
done

work=$(mktemp -d /tmp/startup-bench.XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  exec 5>"$work/display"
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  exec 5>&-
  [ -s "$work/display" ] || { echo "run.sh: Xvfb did not start" >&2; exit 2; }
  export DISPLAY=":$(cat "$work/display")"
  echo "startup bench: no display, using Xvfb on $DISPLAY"
fi

# Never the real user's data: each side gets a home of its own, kept across its runs (a warm
# start with existing web view data, as a user's every start but the first).
home_for() {
  local h=$work/$1
  mkdir -p "$h/data" "$h/config" "$h/cache"
  echo "HOME=$h XDG_DATA_HOME=$h/data XDG_CONFIG_HOME=$h/config XDG_CACHE_HOME=$h/cache"
}

# One run: prints "start_ms uss_kib cpu_ms" or fails.
run_one() {
  local side=$1 marker=$2 log=$work/$1.log
  shift 2
  local result
  if ! result=$(env $(home_for "$side") "$measure" --settle "$settle_ms" --marker "$marker" \
      --log "$log" -- "$@"); then
    echo "run.sh: $side never reached its first script; its output:" >&2
    tail -20 "$log" >&2
    exit 1
  fi
  sed -E 's/start_ms=([0-9.]+) uss_kib=([0-9]+) processes=[0-9]+ cpu_ms=([0-9.]+)/\1 \2 \3/' <<<"$result"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_one program "$program_marker" "$program" >/dev/null
run_one floor "$floor_marker" "$floor" >/dev/null
: >"$work/program.txt"
: >"$work/floor.txt"
for i in $(seq "$runs"); do
  run_one program "$program_marker" "$program" >>"$work/program.txt"
  run_one floor "$floor_marker" "$floor" >>"$work/floor.txt"
done

p_start=$(cut -d' ' -f1 "$work/program.txt" | median)
f_start=$(cut -d' ' -f1 "$work/floor.txt" | median)
p_mem=$(cut -d' ' -f2 "$work/program.txt" | median)
f_mem=$(cut -d' ' -f2 "$work/floor.txt" | median)
p_cpu=$(cut -d' ' -f3 "$work/program.txt" | median)
f_cpu=$(cut -d' ' -f3 "$work/floor.txt" | median)

report() {  # name program floor unit scale [target]
  awk -v name="$1" -v p="$2" -v f="$3" -v unit="$4" -v scale="$5" -v target="${6:-}" 'BEGIN {
    r = p / f
    verdict = target == "" ? "(no target)" : sprintf("(target <= %.2f) %s", target, r <= target ? "ok" : "OVER")
    printf "%-24s program %8.1f %-3s  floor %8.1f %-3s  ratio %.2f %s\n",
      name, p / scale, unit, f / scale, unit, r, verdict
  }'
}
echo "startup bench: median of $runs runs each"
report "start to first script" "$p_start" "$f_start" ms 1 1.30
report "private memory (USS)" "$p_mem" "$f_mem" MiB 1024 1.30
# Processor time used until the first script: less disturbed by other load than the wall time.
report "cpu to first script" "$p_cpu" "$f_cpu" ms 1
