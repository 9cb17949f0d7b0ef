#!/usr/bin/env bash
# How long a change stays unsaved: the real program under a virtual display,
# killed outright at several delays after a change (see loss_window.mjs).
#
#   bench/storage/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
KESTREL_BUILD_DIR="$(realpath "${1:-build}")" exec node bench/storage/loss_window.mjs
