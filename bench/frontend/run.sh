#!/usr/bin/env bash
# The save with a year of use in storage and each second of a running countdown, in Chromium
# against the built dist/ and in the program's own WebKit.
#
#   bench/frontend/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
KESTREL_BUILD_DIR=${KESTREL_BUILD_DIR:-$(realpath "$build")} node bench/frontend/year-save.mjs
