#!/usr/bin/env bash
# The main page's save and re-render with 1,000 tasks of 50 time records each, in Chromium
# against the built dist/; then the save with a year of use in storage, each second of a
# running countdown, in Chromium and in the program's own WebKit.
#
#   bench/frontend/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
node bench/frontend/save-render.mjs
KESTREL_BUILD_DIR=${KESTREL_BUILD_DIR:-$(realpath "$build")} node bench/frontend/year-save.mjs
