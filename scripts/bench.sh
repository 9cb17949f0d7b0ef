#!/usr/bin/env bash
# Runs every benchmark and prints its figures; none of them fails a build.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
for script in bench/*/run.sh; do
  [ -x "$script" ] || continue
  echo "== ${script%/run.sh}"
  "$script" "$build" || echo "(benchmark ${script} failed)"
done
