#!/usr/bin/env bash
# Takes pictures of the window on a virtual X display (Xvfb) and writes them
# to docs/, or to the folder given:
#   quorvane-window.png    the window as a first start shows it
#   quorvane-progress.png  the window during a long run, showing its progress
#                          and Cancel
#   quorvane-report.png    the report box at the end of that run
#   quorvane-large-font.png  the window at a 16-point font set by a style
#                          sheet, as a large desktop font would be
#   quorvane-large-font-report.png  the report box of a run of the examples
#                          at that font
# The long run is a synthetic case (quorvane-make-case) of 800,000 control
# points. With --windows, the same pictures of the Windows window under Wine,
# named quorvane-windows-*.png, with 900,000 control points, and
#   quorvane-windows-long-paths.png  paths in a deep folder, too long for
#                          their boxes: each box shows its end, the file name,
#                          and the one under the pointer its whole path as
#                          its tip
# Builds the
# window with the release (or windows) preset first, installing what it
# needs with scripts/install-deps.sh.
#
# Usage: scripts/screenshot.sh [--windows] [OUTPUT_DIR]
set -euo pipefail
scripts="$(cd "$(dirname "$0")" && pwd)"

# On the virtual display (the script runs itself there):
#   --capture linux|windows PROGRAM OUTPUT_DIR CASE_DIR
if [ "${1:-}" = "--capture" ]; then
  platform="$2" program="$3" output="$4" case_dir="$5"
  source "$scripts/x-window.sh"
  if [ "$platform" = linux ]; then
    # A first start, with a home of its own; the long run's home holds the
    # settings a previous run saved.
    picture_of_first_start "$output/quorvane-window.png" env HOME="$case_dir/first-home" \
      XDG_CONFIG_HOME="$case_dir/first-home/.config" QT_QPA_PLATFORM=xcb "$program"
    # A large desktop font: the layout grows so that every text shows whole.
    printf 'QWidget { font-size: 16pt; }\n' > "$case_dir/large-font.qss"
    picture_of_first_start "$output/quorvane-large-font.png" env HOME="$case_dir/first-home" \
      XDG_CONFIG_HOME="$case_dir/first-home/.config" QT_QPA_PLATFORM=xcb "$program" \
      -stylesheet "$case_dir/large-font.qss"
    # The style sheet applies once the report box is shown: its rows follow it.
    HOME="$case_dir/examples-home" XDG_CONFIG_HOME="$case_dir/examples-home/.config" \
      QT_QPA_PLATFORM=xcb "$program" -stylesheet "$case_dir/large-font.qss" &
    pid=$!
    press_generate > /dev/null
    picture_of_report_box "$output/quorvane-large-font-report.png"
    wait "$pid"
    HOME="$case_dir/home" XDG_CONFIG_HOME="$case_dir/home/.config" QT_QPA_PLATFORM=xcb "$program" &
    pid=$!
    # Enter presses the focused Generate button.
    capture_run 1.5 "$output/quorvane-progress.png" "$output/quorvane-report.png"
    wait "$pid"
  else
    source "$scripts/wine-env.sh"
    # A first start: the prefix holds no saved settings.
    picture_of_first_start "$output/quorvane-windows-window.png" "$wine" "$program"
    key='HKCU\Software\Quorvane\Quorvane'
    deep='Z:\catchments\north basin\2026 calibration\scenario B\kirn'
    for setting in "InXMLFile gis\export of control points.xml" "InDISFile input\kirn discharge.dis" \
                   "InDATFile input\kirn stations.dat" "NewDISFile output\new discharge.dis" \
                   "NewDATFile output\new stations.dat"; do
      "$wine" reg add "$key" /v "${setting%% *}" /d "$deep\\${setting#* }" /f > /dev/null
    done
    "$wine" "$program" &
    pid=$!
    window="$(wait_for_window "Quorvane v1.0")"
    xdotool windowfocus --sync "$window"
    # The pointer near the left end of the new .DIS box (at 96 DPI), so
    # that its tip shows within the window.
    xdotool mousemove --window "$window" 24 212
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$output/quorvane-windows-long-paths.png"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    # Away from where the next window shows, which would show a tip.
    xdotool mousemove 0 0
    # The long run's paths, as the settings a previous run saved.
    for setting in "InXMLFile export.xml" "InDISFile in.dis" "InDATFile in.dat" \
                   "NewDISFile new.dis" "NewDATFile new.dat"; do
      "$wine" reg add "$key" /v "${setting% *}" /d "$(windows_path "$case_dir/${setting#* }")" \
        /f > /dev/null
    done
    "$wine" reg add "$key" /v LastFolder /d "$(windows_path "$case_dir")" /f > /dev/null
    "$wine" "$program" &
    pid=$!
    WAIT_SECONDS=300 capture_run 1 "$output/quorvane-windows-progress.png" \
      "$output/quorvane-windows-report.png"
    wait_for_end "$pid"
  fi
  exit 0
fi

platform=linux
if [ "${1:-}" = "--windows" ]; then platform=windows; shift; fi
cd "$scripts/.."
output="$(realpath -m "${1:-docs}")"
seed=1

if [ "$platform" = linux ]; then
  bash scripts/install-deps.sh test xvfb x11-utils xdotool imagemagick
  cmake --preset release
  cmake --build --preset release --target quorvane quorvane-make-case
  mkdir -p "$output"
  case_dir="$(mktemp -d)"
  trap 'rm -rf "$case_dir"' EXIT
  build/release/bench/quorvane-make-case 800000 "$seed" "$case_dir"
  mkdir -p "$case_dir/home/.config/Quorvane"
  cat > "$case_dir/home/.config/Quorvane/quorvane.conf" <<SETTINGS
[Paths]
InXMLFile=$case_dir/export.xml
InDISFile=$case_dir/in.dis
InDATFile=$case_dir/in.dat
NewDISFile=$case_dir/new.dis
NewDATFile=$case_dir/new.dat
LastFolder=$case_dir
SETTINGS
  # The examples, for the report box at a large font.
  mkdir -p "$case_dir/examples" "$case_dir/examples-home/.config/Quorvane"
  cp examples/export.xml examples/kirn.dat examples/kirn.dis "$case_dir/examples/"
  cat > "$case_dir/examples-home/.config/Quorvane/quorvane.conf" <<SETTINGS
[Paths]
InXMLFile=$case_dir/examples/export.xml
InDISFile=$case_dir/examples/kirn.dis
InDATFile=$case_dir/examples/kirn.dat
NewDISFile=$case_dir/examples/new.dis
NewDATFile=$case_dir/examples/new.dat
LastFolder=$case_dir/examples
SETTINGS
  env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
    LANG=C.UTF-8 \
    xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
    bash "$scripts/screenshot.sh" --capture linux "$PWD/build/release/src/ui/quorvane" "$output" \
    "$case_dir"
  echo "Wrote $output/quorvane-window.png, quorvane-progress.png, quorvane-report.png," \
    "quorvane-large-font.png and quorvane-large-font-report.png"
else
  bash scripts/install-deps.sh windows
  bash scripts/build-windows-deps.sh
  cmake --preset windows
  cmake --build --preset windows --target quorvane quorvane-make-case
  mkdir -p "$output"
  source scripts/wine-env.sh
  case_dir="$(mktemp -d "$PWD/build/windows/screenshots.XXXXXX")"
  trap '"$wine_server" -k 2>/dev/null || true; rm -rf "$case_dir"' EXIT
  make_window_prefix "$PWD/build/windows" "$case_dir/prefix"
  "$wine" build/windows/bench/quorvane-make-case.exe 900000 "$seed" "$(windows_path "$case_dir")"
  # The prefix's server must start on the virtual display.
  "$wine_server" -k 2>/dev/null || true
  xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
    bash "$scripts/screenshot.sh" --capture windows \
    "$PWD/build/windows/src/ui/win32/quorvane.exe" "$output" "$case_dir"
  echo "Wrote $output/quorvane-windows-window.png, quorvane-windows-long-paths.png," \
    "quorvane-windows-progress.png and quorvane-windows-report.png"
fi
