#!/usr/bin/env bash
# Invoke round trip and send_time_update fan-out, p50 and p99 against an empty command.
#
#   bench/ipc/run.sh BUILD_DIR
#
# CALLS (default 3000) measured calls per figure, after a warm-up.
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
bench=$build/bench/ipc/ipc_bench
[ -x "$bench" ] || { echo "run.sh: $bench is missing; build first" >&2; exit 2; }
"$bench" "${CALLS:-3000}"
# The same paths through WebKit in the real program, under a virtual display when there is none.
KESTREL_BUILD_DIR=$build node "$(dirname "$0")/page_round_trip.mjs"
