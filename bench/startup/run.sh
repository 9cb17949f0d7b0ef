#!/usr/bin/env bash
# Start-up time and memory of the program against the floor (one window, one web view, one tiny
# page from a custom scheme). Without a display it starts Xvfb with openbox on it: a user has a
# window manager, which maps, decorates and focuses the windows.
#
#   bench/startup/run.sh BUILD_DIR
#
# Start-up: from exec to the main page's first script. The main page's mount writes the log
# record "Tasks loaded successfully" (or, when the log call fails, the console line "Log error");
# the floor's page writes "floor first script" to the console.
# Memory, summed over the program and WebKit's processes SETTLE_MS (default 2500) after the first
# script, when every window exists and every page has loaded: USS (the target's measure), PSS and
# Private_Dirty. WebKit processes of other programs share library pages with the measured ones
# and lower their USS: a run during which any were alive is counted as contaminated, and the USS
# gets no verdict unless every run was clean.
# RUNS (default 7) runs of each, alternating, after one warm-up run of each; medians. PROGRAM_ENV
# ("NAME=value ...") goes to the program only, never to the floor.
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
read -r -a program_env <<<"${PROGRAM_ENV:-}"

work=$(mktemp -d /tmp/startup-bench.XXXXXX)
display_pids=()
cleanup() {
  for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  exec 5>"$work/display"
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  display_pids+=($!)
  exec 5>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "run.sh: Xvfb did not start" >&2; exit 2; }
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  display_pids+=($!)
  # openbox owns the screen once it has set its root window property.
  for _ in $(seq 100); do xprop -root _OPENBOX_PID >/dev/null 2>&1 && break; sleep 0.05; done
  echo "startup bench: no display, using Xvfb on $DISPLAY with openbox"
fi

# Never the real user's data: each side gets a home of its own, kept across its runs (a warm
# start with existing web view data, like every start but the first).
home_for() {
  local h=$work/$1
  mkdir -p "$h/data" "$h/config" "$h/cache"
  echo "HOME=$h XDG_DATA_HOME=$h/data XDG_CONFIG_HOME=$h/config XDG_CACHE_HOME=$h/cache"
}

# One run: prints "start_ms uss_kib pss_kib dirty_kib cpu_ms foreign" or fails.
run_one() {
  local side=$1 marker=$2 log=$work/$1.log
  shift 2
  local result
  # shellcheck disable=SC2046  # home_for yields separate VAR=value words
  if ! result=$(env $(home_for "$side") "$measure" --settle "$settle_ms" --marker "$marker" \
    --log "$log" -- "$@"); then
    echo "run.sh: $side never reached its first script; its output:" >&2
    tail -20 "$log" >&2
    exit 1
  fi
  sed -E 's/start_ms=([0-9.]+) uss_kib=([0-9]+) pss_kib=([0-9]+) dirty_kib=([0-9]+) processes=[0-9]+ cpu_ms=([0-9.]+) foreign=([0-9]+)/\1 \2 \3 \4 \5 \6/' \
    <<<"$result"
}
run_program() { run_one program "$program_marker" env "${program_env[@]}" "$program"; }
run_floor() { run_one floor "$floor_marker" "$floor"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { cut -d' ' -f"$2" "$work/$1.txt" | median; }

run_program >/dev/null
run_floor >/dev/null
: >"$work/program.txt"
: >"$work/floor.txt"
for _ in $(seq "$runs"); do
  run_program >>"$work/program.txt"
  run_floor >>"$work/floor.txt"
done
contaminated=$(cat "$work/program.txt" "$work/floor.txt" | awk '$6 > 0' | wc -l)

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
echo "startup bench: median of $runs runs each${PROGRAM_ENV:+, program with $PROGRAM_ENV}"
report "start to first script" 1 ms 1 1.30
if [ "$contaminated" -eq 0 ]; then
  report "private memory (USS)" 2 MiB 1024 1.30
else
  report "private memory (USS)" 2 MiB 1024
fi
report "  PSS" 3 MiB 1024
# Two figures that other work on the machine disturbs less: the Private_Dirty part of the USS
# and the processor time used until the first script.
report "  of it Private_Dirty" 4 MiB 1024
report "cpu to first script" 5 ms 1
if [ "$contaminated" -gt 0 ]; then
  echo "startup bench: no memory verdict: other WebKit processes were alive in $contaminated of $((2 * runs)) runs, so USS and PSS read low"
fi
# For scripts that compare runs (bench/jsc/compare.sh).
if [ -n "${BENCH_JSON:-}" ]; then
  printf '{"bench":"startup","startMs":%s,"floorStartMs":%s,"ussKib":%s,"floorUssKib":%s,"pssKib":%s,"floorPssKib":%s,"dirtyKib":%s,"floorDirtyKib":%s,"contaminated":%s}\n' \
    "$(column_median program 1)" "$(column_median floor 1)" "$(column_median program 2)" \
    "$(column_median floor 2)" "$(column_median program 3)" "$(column_median floor 3)" \
    "$(column_median program 4)" "$(column_median floor 4)" "$contaminated" >>"$BENCH_JSON"
fi
