#!/usr/bin/env bash
# The window's command line: --help and --version answer with no display and
# without starting the window; wrong usage exits 2 with a message; with no
# graphical session the window says so in one line and exits 1.
# Usage: command_line_test.sh PROGRAM
set -u
program="$1"
failures=0

# check LABEL EXPECTED_STATUS PATTERN (in the output and errors) ARGUMENTS...
# runs with no display, or with the display $display when set; a failure
# must be said in one line.
check() {
  local label="$1" expected="$2" pattern="$3"
  shift 3
  local output status
  if [ -n "${display:-}" ]; then
    output=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" timeout 20 "$program" "$@" 2>&1)
  else
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" "$@" 2>&1)
  fi
  status=$?
  if [ "$status" -ne "$expected" ] || ! grep -q -- "$pattern" <<<"$output" ||
     { [ "$expected" -eq 1 ] && [ "$(wc -l <<<"$output")" -ne 1 ]; }; then
    echo "FAIL: $label: status $status (expected $expected), output:"
    echo "$output"
    failures=$((failures + 1))
  fi
}

check "--version" 0 "^quorvane [0-9]" --version
check "--version names the licence" 0 "NO WARRANTY" --version
check "--help" 0 "man quorvane" --help
check "an unknown option" 2 "Try 'quorvane --help'" --bogus
check "a path" 2 "takes no paths" /tmp/export.xml
check "no graphical session" 1 \
  "^quorvane: the window needs a graphical session, and neither DISPLAY nor WAYLAND_DISPLAY is set; quorvane-cli does the same job from the command line$"
display=:7919 check "a display that cannot be reached" 1 \
  "^quorvane: the window needs a graphical session, and none could be opened (.*:7919.*); quorvane-cli does the same job"

[ "$failures" -eq 0 ] && echo "PASS: the window's command line"
exit $((failures > 0))
