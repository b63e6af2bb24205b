#!/usr/bin/env bash
# Takes pictures of the Windows window under Wine on a virtual X display
# (Xvfb) and writes them to docs/, or to the folder given as the first
# argument, beside the Linux window's:
#   quorvane-windows-window.png    the window as a first start shows it
#   quorvane-windows-progress.png  the window during a long run (900,000
#                                  control points), showing progress and Cancel
#   quorvane-windows-report.png    the report box at the end of that run
# Builds the windows preset's window first. Needs the packages of
# `scripts/install-deps.sh windows`, which it installs.
set -euo pipefail

# On the virtual display (the script runs itself there).
if [ "${1:-}" = "--capture" ]; then
  exe="$2" output="$3" case_dir="$4"
  source "$(dirname "$0")/x-window.sh"
  source "$(dirname "$0")/wine-env.sh"

  # A first start: the prefix holds no saved settings.
  picture_of_first_start "$output/quorvane-windows-window.png" "$wine" "$exe"

  # A long run: the paths come from the settings a previous run saved, and
  # Enter presses the focused Generate button.
  key='HKCU\Software\Quorvane\Quorvane'
  for setting in "InXMLFile export.xml" "InDISFile kirn.dis" "InDATFile kirn.dat" \
                 "NewDISFile new.dis" "NewDATFile new.dat"; do
    "$wine" reg add "$key" /v "${setting% *}" /d "$(windows_path "$case_dir/${setting#* }")" /f > /dev/null
  done
  "$wine" reg add "$key" /v LastFolder /d "$(windows_path "$case_dir")" /f > /dev/null
  "$wine" "$exe" &
  pid=$!
  WAIT_SECONDS=300 capture_run 1 "$output/quorvane-windows-progress.png" \
    "$output/quorvane-windows-report.png"
  wait_for_end "$pid"
  exit 0
fi

cd "$(dirname "$0")/.."
output="$(realpath -m "${1:-docs}")"

bash scripts/install-deps.sh windows
cmake --preset windows
cmake --build --preset windows --target quorvane
mkdir -p "$output"
source scripts/wine-env.sh

case_dir="$(mktemp -d "$PWD/build/windows/screenshots.XXXXXX")"
trap '"$wine_server" -k 2>/dev/null || true; rm -rf "$case_dir"' EXIT
make_window_prefix "$PWD/build/windows" "$case_dir/prefix"
bash scripts/make-window-case.sh 900000 "$case_dir"

xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
  bash "$PWD/scripts/screenshot-windows.sh" --capture "$PWD/build/windows/src/ui/win32/quorvane.exe" \
  "$output" "$case_dir"
echo "Wrote $output/quorvane-windows-window.png, quorvane-windows-progress.png and quorvane-windows-report.png"
