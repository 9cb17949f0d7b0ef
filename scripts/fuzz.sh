#!/usr/bin/env bash
# `make fuzz`: builds the libFuzzer targets of tests/fuzz with clang 16 and runs each for
# FUZZ_SECONDS (default 180) on a few seeds made here. Crashes are written into the build
# folder (crash-*, leak-*, timeout-*) and stop the run with a non-zero exit.
# usage: fuzz.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}/fuzz
seconds=${FUZZ_SECONDS:-180}

cmake -S tests/fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{manifest,minisign,zip}
printf '%s' '{"version":"1.2.0","notes":"n","pub_date":"2026-04-14T08:05:09Z","platforms":{"linux-x86_64-deb":{"url":"https://u/p.deb","signature":"s"}}}' \
  >"$seeds/manifest/platforms.json"
printf '%s' '{"version":"2.0.0-rc.1+b.7","url":"https://u/p","signature":"s"}' >"$seeds/manifest/plain.json"
head -c 4096 /dev/urandom >"$seeds/package"
for legacy in "" -l; do
  minisign -S $legacy -s tests/native/updater_test_key.key -m "$seeds/package" -t seed >/dev/null
  cp "$seeds/package.minisig" "$seeds/minisign/sig$legacy"
  base64 -w0 "$seeds/package.minisig" >"$seeds/minisign/sig$legacy.b64"
done
cp tests/native/updater_test_key.pub "$seeds/minisign/key"
python3 - "$seeds/zip/seed.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("dir/", "")
    z.writestr("dir/app.deb", "!<arch>\n" + "x" * 200)
    z.writestr("README", "read me")
PY

# The zip fuzzer unpacks into the temporary folder; it gets one of its own.
mkdir -p "$build/tmp"
TMPDIR=$(cd "$build/tmp" && pwd)
export TMPDIR
for target in manifest minisign zip; do
  rm -rf "$TMPDIR"
  mkdir -p "$build/corpus/$target" "$TMPDIR"
  echo "fuzz: $target for ${seconds}s"
  (cd "$build" && "./fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -rss_limit_mb=2048 "corpus/$target" "seeds/$target") 2>&1 | tail -n 12
done
rm -rf "$TMPDIR"
