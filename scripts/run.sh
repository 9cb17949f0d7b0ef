#!/usr/bin/env bash
# Starts the program. Without a display it starts a virtual one (Xvfb with a window manager),
# says so, and writes a screenshot of the main window into the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program="$build/kestrelpad"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

pids=()
# The program first, and waited for, so that it ends in order (its last changes saved) before
# its display goes away.
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT INT TERM

exec {fd}<> <(:)
# The display and its window manager in sessions of their own: Ctrl-C must reach the program
# and this script, not take the display away while the program is still saving.
setsid Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -t 10 -u "$fd" display_number || { echo "run: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display_number"
setsid openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
echo "run: no display found; running under a virtual display (Xvfb) on $DISPLAY"

"$program" &
app=$!
pids+=("$app")

shot="$build/screenshot-main.png"
for _ in $(seq 1 60); do
  sleep 0.5
  id=$(xdotool search --onlyvisible --name '^青隼台 \(KestrelPad\)$' 2>/dev/null | head -n 1 || true)
  [ -n "$id" ] && break
done
if [ -n "${id:-}" ]; then
  sleep 2  # let the page paint
  import -window "$id" "$shot" && echo "run: screenshot of the main window: $shot"
else
  echo "run: the main window did not appear" >&2
fi
echo "run: the program keeps running; press Ctrl-C to stop it"
wait "$app"
