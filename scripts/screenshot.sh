#!/usr/bin/env bash
# Takes a picture of the window on a virtual X display (Xvfb) and writes it to
# docs/quorvane-window.png, or to the file given as the first argument.
# Builds the release preset first. Needs the packages xvfb, x11-utils and
# imagemagick, which it installs with scripts/install-deps.sh.
set -euo pipefail

# On the virtual display (the script runs itself there): starts the window,
# waits until it is shown, captures it and ends it.
if [ "${1:-}" = "--capture" ]; then
  program="$2" output="$3" caption="Quorvane v1.0" window=""
  QT_QPA_PLATFORM=xcb "$program" &
  pid=$!
  for _ in $(seq 100); do
    if xwininfo -name "$caption" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      window="$(xwininfo -name "$caption" | awk '/Window id:/ {print $4}')"
      break
    fi
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "screenshot.sh: the window did not appear" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  sleep 1  # let it finish painting
  import -window "$window" "$output"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  exit 0
fi

cd "$(dirname "$0")/.."
output="$(realpath -m "${1:-docs/quorvane-window.png}")"

bash scripts/install-deps.sh xvfb x11-utils imagemagick
cmake --preset release
cmake --build --preset release --target quorvane
mkdir -p "$(dirname "$output")"

env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
  LANG=C.UTF-8 \
  xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
  bash "$PWD/scripts/screenshot.sh" --capture "$PWD/build/release/src/ui/quorvane" "$output"
echo "Wrote $output"
