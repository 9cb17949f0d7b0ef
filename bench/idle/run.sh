#!/usr/bin/env bash
# Processor time and wake-ups of the program's process tree at rest and with a 1 Hz stream of
# send_time_update (see idle.mjs).
#
#   bench/idle/run.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
[ -x "$build/kestrelpad" ] || { echo "run.sh: $build/kestrelpad is missing; build first" >&2; exit 2; }
cd "$(dirname "$0")/../.."
KESTREL_BUILD_DIR=$build exec node bench/idle/idle.mjs
