#!/usr/bin/env bash
# The main page's save and re-render with 1,000 tasks of 50 time records each, in Chromium
# against the built dist/ (the build directory argument is not needed).
#
#   bench/frontend/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/frontend/save-render.mjs
