#!/usr/bin/env bash
# Takes pictures of the window on a virtual X display (Xvfb) and writes them
# to docs/, or to the folder given as the first argument:
#   quorvane-window.png    the window as a first start shows it
#   quorvane-progress.png  the window during a long run (800,000 control
#                          points), showing its progress and Cancel
#   quorvane-report.png    the report box at the end of that run
# Builds the release preset first. Needs the packages xvfb, x11-utils,
# xdotool and imagemagick, which it installs with scripts/install-deps.sh.
set -euo pipefail

# On the virtual display (the script runs itself there).
if [ "${1:-}" = "--capture" ]; then
  program="$2" output="$3" case_dir="$4"
  source "$(dirname "$0")/x-window.sh"

  # A first start, with a home of its own.
  picture_of_first_start "$output/quorvane-window.png" env HOME="$case_dir/first-home" \
    XDG_CONFIG_HOME="$case_dir/first-home/.config" QT_QPA_PLATFORM=xcb "$program"

  # A long run: the paths come from the settings a previous run saved, and
  # Enter presses the focused Generate button.
  HOME="$case_dir/home" XDG_CONFIG_HOME="$case_dir/home/.config" QT_QPA_PLATFORM=xcb "$program" &
  pid=$!
  capture_run 1.5 "$output/quorvane-progress.png" "$output/quorvane-report.png"
  wait "$pid"
  exit 0
fi

cd "$(dirname "$0")/.."
output="$(realpath -m "${1:-docs}")"

bash scripts/install-deps.sh test xvfb x11-utils xdotool imagemagick
cmake --preset release
cmake --build --preset release --target quorvane
mkdir -p "$output"

# The long run's files: 800,000 control points, each with a CP and a WP
# record, and saved settings that name them.
case_dir="$(mktemp -d)"
trap 'rm -rf "$case_dir"' EXIT
awk -v n=800000 -v dir="$case_dir" 'BEGIN {
  xml = dir "/export.xml"; dat = dir "/kirn.dat"; dis = dir "/kirn.dis"
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Watershed>" > xml
  print "T1 Large model\r" > dat
  print "T1 Large distribution\r" > dis
  for (i = 1; i <= n; i++) {
    printf "  <ControlPoint ControlPointID=\"%d\" NextDownCP=\"%d\" DrainageArea=\"%.2f\" CurveNumber=\"74\" MeanPrecip=\"31.2\" Multiplier=\"1\"/>\n", i, i + 1, i % 97 + 0.5 > xml
    if (i % 5 != 0) printf "CP%6d%8d    0.75   0.125       A       2       0     1.0    1.00      R1\r\n", i, i + 1 > dat
    if (i % 7 != 0) printf "WP%6d    12.0    74.0    31.0    1.00\r\n", i > dis
  }
  print "</Watershed>" > xml
  print "ED\r" > dat
}'
mkdir -p "$case_dir/home/.config/Quorvane"
cat > "$case_dir/home/.config/Quorvane/quorvane.conf" <<SETTINGS
[Paths]
InXMLFile=$case_dir/export.xml
InDISFile=$case_dir/kirn.dis
InDATFile=$case_dir/kirn.dat
NewDISFile=$case_dir/new.dis
NewDATFile=$case_dir/new.dat
LastFolder=$case_dir
SETTINGS

env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
  LANG=C.UTF-8 \
  xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
  bash "$PWD/scripts/screenshot.sh" --capture "$PWD/build/release/src/ui/quorvane" "$output" "$case_dir"
echo "Wrote $output/quorvane-window.png, quorvane-progress.png and quorvane-report.png"
