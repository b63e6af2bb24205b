#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine with a prefix of the build's
# own (made by make_build_prefix in scripts/wine-env.sh), so that tests
# neither need nor touch the user's ~/.wine; a WINEPREFIX set by the caller
# wins.
set -euo pipefail
program="$1"
shift
source "$(dirname "$0")/../../scripts/wine-env.sh"
build_dir="${QUORVANE_WINE_BUILD_DIR:-$(cd "$(dirname "$program")" && while [ ! -f CMakeCache.txt ] && [ "$PWD" != / ]; do cd ..; done; pwd)}"
if [ -z "${WINEPREFIX:-}" ]; then use_build_prefix "$build_dir"; fi
# A server kept for 10 minutes after its last program makes each start quick
# (exit status 2: one is running already). The first program of a server's
# life starts Wine's own services, which keep that program's output open for
# as long as the server lives, so a test runner reading it would wait: a new
# server gets them from a program whose output nobody reads.
# Programs started side by side (tests found at build time) would otherwise
# each try to start that server and its services at once, and one of them
# may fail to start: one start at a time.
mkdir -p "$WINEPREFIX"
exec 9> "$WINEPREFIX/.quorvane-start.lock"
flock 9
# The lock is this script's alone: the server and services outlive it.
if "$wine_server" -p600 2> /dev/null 9>&-; then
  "$wine" cmd /c exit < /dev/null > /dev/null 2>&1 9>&- || true
fi
exec 9>&-
exec "$wine" "$program" "$@"
