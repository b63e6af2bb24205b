#!/usr/bin/env bash
# The window on a real X display (Xvfb), driven by the keyboard as a user
# would: type the five paths, press Enter on Generate, read the report box,
# close it with Enter. The program must then end by itself, and the new files
# must be byte for byte the batch command's. Exits 77 (skipped) without
# xvfb-run and xdotool.
#
# Usage: keyboard_run_test.sh WINDOW_PROGRAM BATCH_PROGRAM EXAMPLES_DIR
set -euo pipefail

if [ "${1:-}" = "--on-display" ]; then
  shift
  window_program="$1" work="$2"
  source "$(dirname "$0")/../../scripts/x-window.sh"
  QT_QPA_PLATFORM=xcb "$window_program" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  window="$(wait_for_window "Quorvane v1.0")"
  xdotool windowfocus --sync "$window"
  sleep 0.3
  # Generate has the focus; Tab goes to the boxes in the order below.
  for path in "$work/in/export file.xml" "$work/in/kirn file.dis" "$work/in/kirn file.dat" \
              "$work/out/new file.dis" "$work/out/new file.dat"; do
    xdotool key --clearmodifiers Tab ctrl+a
    xdotool type --delay 2 -- "$path"
  done
  xdotool key --clearmodifiers shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Return
  box="$(wait_for_window "QuorvaneFinal2")"
  if [ -n "${KEYBOARD_RUN_SCREENSHOT:-}" ]; then import -window "$box" "$KEYBOARD_RUN_SCREENSHOT"; fi
  xdotool windowfocus --sync "$box"
  xdotool key --clearmodifiers Return
  wait_for_end "$pid"
  trap - EXIT
  wait "$pid"
  exit 0
fi

window_program="$1" batch_program="$2" examples="$3"
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "keyboard_run_test: skipped: xvfb-run or xdotool is not installed (scripts/install-deps.sh test)"
  exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out" "$work/expected" "$work/home"
cp "$examples/export.xml" "$work/in/export file.xml"
cp "$examples/kirn.dat" "$work/in/kirn file.dat"
cp "$examples/kirn.dis" "$work/in/kirn file.dis"
"$batch_program" "$work/in/export file.xml" "$work/in/kirn file.dat" "$work/expected/new.dat" \
  "$work/in/kirn file.dis" "$work/expected/new.dis" > "$work/expected/report"

# A sanitizer build must not fail on what system libraries keep for good.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/system_library_leaks.supp:${LSAN_OPTIONS:-}"

# A home of its own: the window starts from its initial texts and keeps its
# settings away from the user's.
# A virtual display now and then refuses its first client on a loaded
# machine: one more try on a fresh display, so that only a window that fails
# twice fails the test.
run_on_display() {
  env -u QT_QPA_PLATFORM HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" LANG=C.UTF-8 \
    xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
    bash "$0" --on-display "$window_program" "$work"
}
if ! run_on_display; then
  echo "keyboard_run_test: the first try failed; trying once more on a fresh display"
  rm -rf "$work/out" "$work/home" && mkdir -p "$work/out" "$work/home"
  run_on_display
fi

cmp "$work/expected/new.dat" "$work/out/new file.dat"
cmp "$work/expected/new.dis" "$work/out/new file.dis"
cmp "$examples/kirn.dat" "$work/in/kirn file.dat"
echo "keyboard_run_test: the window, driven by the keyboard, wrote the batch command's bytes and ended"
