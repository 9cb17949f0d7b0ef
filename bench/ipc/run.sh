#!/usr/bin/env bash
# Invoke round trip and send_time_update fan-out, p50 and p99: on the headless backend against
# an empty command, then single calls in the real program timed in its own process.
#
#   bench/ipc/run.sh BUILD_DIR
#
# CALLS measured calls per figure after a warm-up: 3000 on the headless backend, 2000 in the
# program.
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
for f in "$build/bench/ipc/ipc_bench" "$build/bench/ipc/libipc_trace.so" "$build/kestrelpad"; do
  [ -e "$f" ] || { echo "run.sh: $f is missing; build first" >&2; exit 2; }
done
"$build/bench/ipc/ipc_bench" "${CALLS:-3000}"
cd "$(dirname "$0")/../.."
KESTREL_BUILD_DIR=$build CALLS=${CALLS:-2000} node bench/ipc/page_round_trip.mjs
