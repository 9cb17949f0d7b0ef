#!/usr/bin/env bash
# Builds the native tests with AddressSanitizer and UndefinedBehaviorSanitizer in a folder of
# their own and runs them; any finding fails its case.
#
#   scripts/test-asan.sh [BUILD_DIR] [ASAN_BUILD_DIR]
#
# BUILD_DIR (default build) is the main build: its embedded front end is reused, so the front
# end is neither built nor compressed a second time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
asan_build=${2:-build-asan}
asset_table=$(realpath -m "$build/generated/asset_table.cpp")
[ -f "$asset_table" ] || { echo "test-asan: no $asset_table; build $build first" >&2; exit 1; }

# Unoptimised: it compiles in about two thirds of the time of -O1, and the tests run as fast.
cmake -S . -B "$asan_build" -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=ON \
  -DKESTREL_ASSET_TABLE="$asset_table" >/dev/null
cmake --build "$asan_build" -j "$(nproc)" --target native_tests
# Only the native tests' folder: the build defines other tests whose programs it does not make.
cd "$asan_build/tests/native" && ctest --output-on-failure -j "$(nproc)"
