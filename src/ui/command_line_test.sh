#!/usr/bin/env bash
# The window's command line: --help and --version answer with no display and
# without starting the window; wrong usage exits 2 with a message.
# Usage: command_line_test.sh PROGRAM
set -u
program="$1"
failures=0

# check LABEL EXPECTED_STATUS PATTERN (in the output and errors) ARGUMENTS...
check() {
  local label="$1" expected="$2" pattern="$3"
  shift 3
  local output status
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" "$@" 2>&1)
  status=$?
  if [ "$status" -ne "$expected" ] || ! grep -q -- "$pattern" <<<"$output"; then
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

[ "$failures" -eq 0 ] && echo "PASS: the window's command line"
exit $((failures > 0))
