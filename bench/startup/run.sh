#!/usr/bin/env bash
# Start-up time and private memory of the program against the floor (one window, one web view,
# one tiny page from a custom scheme), under a virtual display when there is none.
#
#   bench/startup/run.sh BUILD_DIR
#
# Start-up: from exec to the main page's first script. The main page's mount writes the log
# record "Tasks loaded successfully" (or, when the log call fails, the console line "Log error");
# the floor's page writes "floor first script" to the console.
# Memory: USS (Private_Clean + Private_Dirty) summed over the program and WebKit's processes,
# SETTLE_MS (default 2500) after the first script, when every window exists and every page has
# loaded. RUNS (default 7) runs of each, alternating, after one warm-up run of each; the medians
# are compared with the targets.
set -euo pipefail

build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
runs=${RUNS:-7}
settle_ms=${SETTLE_MS:-2500}
program=$build/kestrelpad
floor=$build/bench/startup/startup_floor
measure=$build/bench/startup/startup_measure
program_marker='Tasks loaded successfully|CONSOLE ERROR Log error'
floor_marker='floor first script'
for f in "$program" "$floor" "$measure"; do
  [ -x "$f" ] || { echo "run.sh: $f is missing; build first" >&2; exit 2; }
done

work=$(mktemp -d /tmp/startup-bench.XXXXXX)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  exec 5>"$work/display"
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 5>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "run.sh: Xvfb did not start" >&2; exit 2; }
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
  echo "startup bench: no display, using Xvfb on $DISPLAY"
fi

# Never the real user's data: each side gets a home of its own, kept across its runs (a warm
# start with existing web view data, like every start but the first).
home_for() {
  local h=$work/$1
  mkdir -p "$h/data" "$h/config" "$h/cache"
  echo "HOME=$h XDG_DATA_HOME=$h/data XDG_CONFIG_HOME=$h/config XDG_CACHE_HOME=$h/cache"
}

# Library pages that another WebKit program on the machine also maps are shared, not private:
# such programs make the USS figures too low.
foreign_webkit=0
count_foreign() {
  # The name as the kernel keeps it (15 bytes); ended ones that wait to be reaped map nothing.
  if pgrep -x -r D,R,S WebKitWebProces >/dev/null; then
    foreign_webkit=$((foreign_webkit + 1))
  fi
}

# One run: prints "start_ms uss_kib dirty_kib cpu_ms" or fails.
run_one() {
  local side=$1 marker=$2 log=$work/$1.log
  shift 2
  count_foreign
  local result
  # shellcheck disable=SC2046  # home_for yields separate VAR=value words
  if ! result=$(env $(home_for "$side") "$measure" --settle "$settle_ms" --marker "$marker" \
    --log "$log" -- "$@"); then
    echo "run.sh: $side never reached its first script; its output:" >&2
    tail -20 "$log" >&2
    exit 1
  fi
  sed -E 's/start_ms=([0-9.]+) uss_kib=([0-9]+) dirty_kib=([0-9]+) processes=[0-9]+ cpu_ms=([0-9.]+)/\1 \2 \3 \4/' \
    <<<"$result"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { cut -d' ' -f"$2" "$work/$1.txt" | median; }

run_one program "$program_marker" "$program" >/dev/null
run_one floor "$floor_marker" "$floor" >/dev/null
: >"$work/program.txt"
: >"$work/floor.txt"
for _ in $(seq "$runs"); do
  run_one program "$program_marker" "$program" >>"$work/program.txt"
  run_one floor "$floor_marker" "$floor" >>"$work/floor.txt"
done

report() { # name column unit scale [target]
  local p f
  p=$(column_median program "$2")
  f=$(column_median floor "$2")
  awk -v name="$1" -v p="$p" -v f="$f" -v unit="$3" -v scale="$4" -v target="${5:-}" 'BEGIN {
    r = p / f
    verdict = target == "" ? "" : sprintf("(target <= %.2f) %s", target, r <= target ? "ok" : "OVER")
    printf "%-24s program %8.1f %-3s  floor %8.1f %-3s  ratio %.2f %s\n",
      name, p / scale, unit, f / scale, unit, r, verdict
  }'
}
echo "startup bench: median of $runs runs each"
report "start to first script" 1 ms 1 1.30
report "private memory (USS)" 2 MiB 1024 1.30
# Two figures that other work on the machine disturbs less: the Private_Dirty part of the USS
# and the processor time used until the first script.
report "  of it Private_Dirty" 3 MiB 1024
report "cpu to first script" 4 ms 1
if [ "$foreign_webkit" -gt 0 ]; then
  echo "startup bench: other WebKit processes ran during $foreign_webkit runs; USS is then too low"
fi
