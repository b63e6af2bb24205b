#!/usr/bin/env bash
# The Windows window under Wine on a virtual X display (Xvfb), driven by the
# keyboard as a user would: type the five paths, reaching each box by its
# label's access key (Alt+T, N, A, I, X) on the examples and by Tab on the
# larger case (Enter in a box runs nothing; Alt+C, Alt+Z and Alt+Backspace
# leave a box's selected text as it is), press Enter on Generate, wait for the report box captioned QuorvaneFinal2,
# close it with Enter. The program must then end by itself with status 0, and
# the new files must be
# byte for byte the Linux build's batch command's, on the examples and on a
# generated case of 10,000 control points. The first start has no saved
# settings (a Wine prefix of its own); the paths a run saved must be in the
# registry afterwards; a new path that is a link of the host is written
# through to its target and stays a link. Then, on a case large enough to take a while, Escape
# during a run cancels it: no report box, no new file, the window stays. Last,
# saved paths in Chinese and Greek folders that cannot be written give an
# error box naming them in their own characters (read by
# quorvane-win32-window-text.exe, beside the window's program), after
# which the program ends with status 1. Last, quorvane-win32-drop-test.exe
# drops files onto the window: one file onto a box sets and saves it; two,
# or any during a run, change nothing; and quorvane-win32-path-box-test.exe
# checks that a long path shows its end and has its whole path as the tip,
# and the Alt keys the keyboard cannot show here. Exits 77 (skipped) without
# xvfb-run, xdotool or Wine.
#
# Usage: keyboard_run_test.sh WINDOW_EXE BATCH_EXE LINUX_BATCH EXAMPLES_DIR
#   LINUX_BATCH is the Linux build's quorvane-cli; where it does not exist,
#   the expected files come from BATCH_EXE (quorvane-cli.exe) under Wine.
set -euo pipefail

source "$(dirname "$0")/../../../scripts/wine-env.sh"

# On the display: starts the window WINDOW_EXE (sets pid) and focuses it.
start_window() {
  source "$(dirname "$0")/../../../scripts/x-window.sh"
  "$wine" "$window_exe" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  xdotool windowfocus --sync "$(wait_for_window "Quorvane v1.0")"
  sleep 0.5
}

# Closes the box $1 with Enter and exits 0 when the program then ends with
# status $2.
close_box_and_expect_status() {
  local status=0
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers Return
  wait_for_end "$pid"
  trap - EXIT
  wait "$pid" || status=$?
  if [ "$status" -ne "$2" ]; then
    echo "keyboard_run_test: the program ended with status $status, not $2" >&2
    exit 1
  fi
  exit 0
}

if [ "${1:-}" = "--error-on-display" ]; then
  # The window with its saved paths: --error-on-display WINDOW_EXE TEXT...
  # Generate has the focus: Enter runs it, the error box must say each TEXT.
  window_exe="$2"
  shift 2
  start_window
  xdotool key --clearmodifiers Return
  box="$(wait_for_window "QuorvaneFinal2")"
  xdotool windowfocus --sync "$box"
  sleep 0.5
  if [ -n "${KEYBOARD_RUN_SCREENSHOT:-}" ]; then import -window root "$KEYBOARD_RUN_SCREENSHOT"; fi
  shown="$("$wine" "$(dirname "$window_exe")/quorvane-win32-window-text.exe" QuorvaneFinal2)"
  for text in "$@"; do
    if [[ "$shown" != *"$text"* ]]; then
      echo "keyboard_run_test: the error box does not say '$text':" >&2
      echo "$shown" >&2
      exit 1
    fi
  done
  close_box_and_expect_status "$box" 1
fi

if [ "${1:-}" = "--on-display" ] || [ "${1:-}" = "--access-keys-on-display" ] ||
   [ "${1:-}" = "--escape-on-display" ]; then
  # One run of the window: --on-display WINDOW_EXE XML DIS DAT NEW_DIS NEW_DAT
  # (--access-keys-on-display: the boxes reached by their access keys;
  # --escape-on-display: Escape during the run, which must cancel it).
  mode="$1"
  window_exe="$2"
  shift 2
  start_window
  if [ "$mode" = "--access-keys-on-display" ]; then
    # Each label's access key moves to its box, in the order of the
    # arguments, and selects its text, which typing replaces. In another
    # order than Tab's, the new .DAT box last.
    paths=("$@")
    keys=(x i a n t)
    for i in 3 1 0 2 4; do
      xdotool key --clearmodifiers "alt+${keys[$i]}"
      xdotool type --delay 5 -- "${paths[$i]}"
    done
    # A key with Alt never edits a box: neither Cancel's, with no run to
    # cancel, nor one that belongs to nothing, nor the system's undo.
    xdotool key --clearmodifiers alt+t alt+c alt+z alt+BackSpace
    sleep 0.5
    shown="$("$wine" "$(dirname "$window_exe")/quorvane-win32-window-text.exe" "Quorvane v1.0" | tr -d '\r')"
    for path in "$@"; do
      if ! grep -qxF -- "$path" <<< "$shown"; then
        echo "keyboard_run_test: no box holds '$path' after its access key and Alt+C, Alt+Z, Alt+Backspace:" >&2
        echo "$shown" >&2
        exit 1
      fi
    done
  else
    # Generate has the focus; Tab goes to the boxes in the order of the
    # arguments and selects each box's text, which typing replaces.
    for path in "$@"; do
      xdotool key --clearmodifiers Tab
      xdotool type --delay 5 -- "$path"
    done
  fi
  # Enter in a path box runs nothing.
  xdotool key --clearmodifiers Return
  sleep 1
  if xdotool search --onlyvisible --name "^QuorvaneFinal2\$" >/dev/null 2>&1; then
    echo "keyboard_run_test: Enter in a path box ran the generator" >&2
    exit 1
  fi
  xdotool key --clearmodifiers shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
  if [ "$mode" = "--escape-on-display" ]; then
    xdotool key --clearmodifiers Return
    sleep 0.3
    xdotool key --clearmodifiers Escape
    # Longer than the run takes when it is not cancelled.
    sleep 8
    if xdotool search --onlyvisible --name "^QuorvaneFinal2\$" >/dev/null 2>&1; then
      echo "keyboard_run_test: Escape did not cancel the run" >&2
      exit 1
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "keyboard_run_test: the window ended after Escape" >&2
      exit 1
    fi
    # A second Escape, with no run, does nothing: the window stays.
    xdotool key --clearmodifiers Escape
    sleep 0.5
    kill -0 "$pid"
    xdotool key --clearmodifiers alt+F4
    wait_for_end "$pid"
    trap - EXIT
    wait "$pid"
    exit 0
  fi
  started=$(date +%s.%N)
  xdotool key --clearmodifiers Return
  box="$(WAIT_SECONDS=120 wait_for_window "QuorvaneFinal2")"
  shown=$(date +%s.%N)
  echo "keyboard_run_test: the report box appeared $(echo "$shown - $started" | bc) s after Enter"
  if [ -n "${KEYBOARD_RUN_SCREENSHOT:-}" ]; then
    sleep 0.5
    import -window root "$KEYBOARD_RUN_SCREENSHOT"
  fi
  close_box_and_expect_status "$box" 0
fi

window_exe="$1" batch_exe="$2" linux_batch="$3" examples="$4"
for tool in xvfb-run xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "keyboard_run_test: skipped: $tool is not installed (scripts/install-deps.sh test)"
    exit 77
  fi
done
if [ -z "$wine" ]; then
  echo "keyboard_run_test: skipped: Wine is not installed (scripts/install-deps.sh windows)"
  exit 77
fi
# Beside the build's own Wine prefix, so that its copy can share its files.
build_dir=$(cd "$(dirname "$window_exe")" && while [ ! -f CMakeCache.txt ] && [ "$PWD" != / ]; do cd ..; done; pwd)
work="$(mktemp -d "$build_dir/keyboard-run.XXXXXX")"
cleanup() {
  "$wine_server" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
make_window_prefix "$build_dir" "$work/prefix"

if [ -x "$linux_batch" ]; then
  expect() { "$linux_batch" "$@" > /dev/null; }
  echo "keyboard_run_test: expected files from the Linux build's $linux_batch"
else
  expect() {
    local args=()
    for path in "$@"; do args+=("$(windows_path "$path")"); done
    "$wine" "$batch_exe" "${args[@]}" > /dev/null
  }
  echo "keyboard_run_test: no Linux build at $linux_batch: expected files from $batch_exe under Wine"
fi

# The examples, in folders and files with spaces in their names.
mkdir -p "$work/examples/in" "$work/examples/out" "$work/examples/expected"
cp "$examples/export.xml" "$work/examples/in/export file.xml"
cp "$examples/kirn.dat" "$work/examples/in/kirn file.dat"
cp "$examples/kirn.dis" "$work/examples/in/kirn file.dis"
# 10,000 control points.
mkdir -p "$work/large/in" "$work/large/out" "$work/large/expected"
"$wine" "$build_dir/bench/quorvane-make-case.exe" 10000 1 "$(windows_path "$work/large/in")"
for kind in dat dis; do mv "$work/large/in/in.$kind" "$work/large/in/kirn file.$kind"; done
mv "$work/large/in/export.xml" "$work/large/in/export file.xml"

# The examples' new .DAT path is a link of the host: it must be written
# through to its existing target (Wine sees no link whose target is missing).
echo previous > "$work/examples/out/linked.dat"
ln -s linked.dat "$work/examples/out/new file.dat"
for case in examples large; do
  dir="$work/$case"
  expect "$dir/in/export file.xml" "$dir/in/kirn file.dat" "$dir/expected/new.dat" \
    "$dir/in/kirn file.dis" "$dir/expected/new.dis"
  # Wine's desktop process, started with the server, must be on the display.
  "$wine_server" -k 2>/dev/null || true
  echo "keyboard_run_test: $case"
  mode=--on-display
  if [ "$case" = examples ]; then mode=--access-keys-on-display; fi
  xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
    bash "$0" "$mode" "$window_exe" \
    "$(windows_path "$dir/in/export file.xml")" "$(windows_path "$dir/in/kirn file.dis")" \
    "$(windows_path "$dir/in/kirn file.dat")" "$(windows_path "$dir/out/new file.dis")" \
    "$(windows_path "$dir/out/new file.dat")"
  cmp "$dir/expected/new.dat" "$dir/out/new file.dat"
  cmp "$dir/expected/new.dis" "$dir/out/new file.dis"
  if [ "$case" = examples ] && { [ ! -L "$dir/out/new file.dat" ] || [ ! -f "$dir/out/linked.dat" ]; }; then
    echo "keyboard_run_test: the link 'new file.dat' was not written through to its target" >&2
    ls -l "$dir/out" >&2
    exit 1
  fi
  # The server writes the registry when it ends, soon after its last program.
  "$wine_server" -w
  if ! grep -qF "\"NewDATFile\"=\"Z:$(echo "${dir//\//\\\\}")\\\\out\\\\new file.dat\"" "$WINEPREFIX/user.reg"; then
    echo "keyboard_run_test: the run's paths are not saved in the registry" >&2
    grep -A7 'Quorvane' "$WINEPREFIX/user.reg" >&2 || true
    exit 1
  fi
done

# Escape during a run that takes a while cancels it.
mkdir -p "$work/huge/in" "$work/huge/out"
"$wine" "$build_dir/bench/quorvane-make-case.exe" 1000000 1 "$(windows_path "$work/huge/in")"
"$wine_server" -k 2>/dev/null || true
echo "keyboard_run_test: Escape during a run"
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
  bash "$0" --escape-on-display "$window_exe" \
  "$(windows_path "$work/huge/in/export.xml")" "$(windows_path "$work/huge/in/in.dis")" \
  "$(windows_path "$work/huge/in/in.dat")" "$(windows_path "$work/huge/out/new.dis")" \
  "$(windows_path "$work/huge/out/new.dat")"
if [ -n "$(ls -A "$work/huge/out")" ]; then
  echo "keyboard_run_test: a cancelled run left files:" "$work/huge/out"/* >&2
  exit 1
fi

# Saved paths in folders named in Chinese and Greek; the new .DIS file's
# folder does not exist.
other="$work/模型 数据"
mkdir -p "$other"
cp "$examples/export.xml" "$examples/kirn.dat" "$examples/kirn.dis" "$other/"
key='HKCU\Software\Quorvane\Quorvane'
for value in "InXMLFile=$other/export.xml" "InDISFile=$other/kirn.dis" "InDATFile=$other/kirn.dat" \
             "NewDISFile=$other/ΔΕΔΟΜΕΝΑ/new.dis" "NewDATFile=$other/new.dat"; do
  "$wine" reg add "$key" /v "${value%%=*}" /d "$(windows_path "${value#*=}")" /f > /dev/null
done
"$wine_server" -w
echo "keyboard_run_test: an error box naming paths in other scripts"
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
  bash "$0" --error-on-display "$window_exe" "模型 数据" "ΔΕΔΟΜΕΝΑ\new.dis"
# Xvfb has no drag source for Wine's drop support: the drop test sends the
# window the system's drop message itself.
"$wine_server" -k 2>/dev/null || true
echo "keyboard_run_test: drops onto the boxes"
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
  "$wine" "$(dirname "$window_exe")/quorvane-win32-drop-test.exe"
"$wine_server" -k 2>/dev/null || true
echo "keyboard_run_test: the path boxes' ends, tips and Alt keys"
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
  "$wine" "$(dirname "$window_exe")/quorvane-win32-path-box-test.exe"
echo "keyboard_run_test: the window, driven by the keyboard, wrote the batch command's bytes, saved its paths and ended"
