#!/usr/bin/env bash
# Runs the test layers, every one or those named, and fails when any of them fails; each layer
# still runs. The one list of the layers: `make test` runs them all, `make test-<layer>` one.
#
#   scripts/test.sh [BUILD_DIR] [native|asan|unit|browser|e2e ...]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift $(($# > 0 ? 1 : 0))
all=(native asan unit browser e2e)
layers=("$@")
[ ${#layers[@]} -gt 0 ] || layers=("${all[@]}")

layer_native() { (cd "$build" && ctest --output-on-failure -j "$(nproc)"); }
layer_asan() { bash scripts/test-asan.sh "$build" "${ASAN_BUILD:-build-asan}"; }
layer_unit() { npx vitest run; }
# Four browsers at a time: with one per core, pointer drags and page calls timed out on a
# loaded machine.
layer_browser() { node --test --test-concurrency=4 tests/browser/; }
layer_e2e() { node --test --test-concurrency=1 tests/e2e/; }

for layer in "${layers[@]}"; do
  declare -F "layer_$layer" >/dev/null || {
    echo "test.sh: no test layer '$layer' (${all[*]})" >&2
    exit 2
  }
done

failed=()
for layer in "${layers[@]}"; do
  echo "== $layer"
  "layer_$layer" || failed+=("$layer")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED layers: ${failed[*]}"
  exit 1
fi
echo "all test layers passed"
