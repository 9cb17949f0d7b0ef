#!/usr/bin/env bash
# The main page in the real program: mount, first paint, save and re-render with stored tasks
# that fit its local storage (see main-page.mjs for the sets and the settings).
#
#   bench/pages/run.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
[ -x "$build/kestrelpad" ] || { echo "run.sh: $build/kestrelpad is missing; build first" >&2; exit 2; }
cd "$(dirname "$0")/../.."
KESTREL_BUILD_DIR=$build exec node bench/pages/main-page.mjs
