#!/bin/sh
# The desktop entry must pass desktop-file-validate (package desktop-file-utils, installed by
# scripts/install-deps.sh). Hints are fine; warnings and errors fail.
# usage: check-desktop-entry.sh <desktop file>
set -eu
if ! command -v desktop-file-validate >/dev/null; then
    echo "desktop-file-validate not found; run scripts/install-deps.sh"
    exit 77
fi
out=$(desktop-file-validate "$1" 2>&1) || { echo "$out"; exit 1; }
if echo "$out" | grep -qE ': (error|warning):'; then
    echo "$out"
    exit 1
fi
[ -z "$out" ] || echo "$out"
echo "desktop entry ok"
