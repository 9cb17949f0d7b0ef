#!/usr/bin/env bash
# Installs what building, running and testing need: the Debian packages that are missing
# (one update, one install; nothing at all when every package is there) and the npm packages.
# With --fuzz, also the compiler that `make fuzz` builds its fuzzers with (clang 16, whose
# libFuzzer works with g++ 12's standard library). With --check, installs nothing: says what is
# missing and fails when anything is.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=install
case "${1:-}" in
  --check) mode=check ;;
esac

packages=(
  g++ cmake make pkg-config libgtest-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libasio-dev libbrotli-dev
  libcurl4-openssl-dev libsodium-dev libzip-dev libarchive-dev libfmt-dev
  fonts-noto-cjk fonts-noto-color-emoji
  nodejs npm
  xvfb openbox xcompmgr hsetroot xdotool wmctrl x11-utils imagemagick webkit2gtk-driver minisign
  chromium
  binutils-mingw-w64-x86-64 desktop-file-utils
  python3 openssl dpkg-dev file
  lintian appstream
)
if [ "${1:-}" = --fuzz ]; then
  packages+=(clang-16 libclang-rt-16-dev)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
# The machine may carry its own Node.js outside Debian's packages; keep it when it is new enough.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [ "$p" = nodejs ] || [ "$p" = npm ] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi

stamp=node_modules/.install-stamp
if [ "$mode" = check ]; then
  [ -f "$stamp" ] && [ ! package-lock.json -nt "$stamp" ] || missing+=("npm packages (npm ci)")
  if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: missing: ${missing[*]}; \`make test\`, \`make run\` or scripts/install-deps.sh installs them" >&2
    exit 1
  fi
  exit 0
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock file changed since the last install.
if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
  npm ci --no-audit --no-fund
  touch "$stamp"
fi
