#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine with a prefix of the build's
# own (made by scripts/wine-prefix.sh), so that tests neither need nor touch
# the user's ~/.wine.
set -euo pipefail
program="$1"
shift
build_dir="${QUORVANE_WINE_BUILD_DIR:-$(cd "$(dirname "$program")" && while [ ! -f CMakeCache.txt ] && [ "$PWD" != / ]; do cd ..; done; pwd)}"
export WINEPREFIX="${WINEPREFIX:-$build_dir/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
# A server kept for 10 minutes after its last program makes each start quick
# (exit status 2: one is running already). The first program of a server's
# life starts Wine's own services, which keep that program's output open for
# as long as the server lives, so a test runner reading it would wait: a new
# server gets them from a program whose output nobody reads.
if "$server" -p600 2> /dev/null; then
  "$wine" cmd /c exit < /dev/null > /dev/null 2>&1 || true
fi
exec "$wine" "$program" "$@"
