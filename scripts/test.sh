#!/usr/bin/env bash
# Runs every test layer and fails when any of them fails; each layer still runs.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
failed=()

run_layer() {
  local name=$1; shift
  echo "== $name"
  "$@" || failed+=("$name")
}

run_layer native bash -c "cd '$build' && ctest --output-on-failure -j $(nproc)"
run_layer native-asan bash scripts/test-asan.sh "$build" "${ASAN_BUILD:-build-asan}"
run_layer unit npx vitest run
# Four browsers at a time: with one per core, pointer drags and page calls timed out on a
# loaded machine.
[ -d tests/browser ] && ls tests/browser/*.test.js >/dev/null 2>&1 && run_layer browser node --test --test-concurrency=4 tests/browser/
[ -d tests/e2e ] && ls tests/e2e/*.test.js >/dev/null 2>&1 && run_layer e2e node --test --test-concurrency=1 tests/e2e/

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED layers: ${failed[*]}"
  exit 1
fi
echo "all test layers passed"
