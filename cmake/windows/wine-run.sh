#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine with a prefix of the build's
# own, so that tests neither need nor touch the user's ~/.wine. The first
# start makes the prefix (about 10 s).
set -euo pipefail
program="$1"
shift
build_dir="${QUORVANE_WINE_BUILD_DIR:-$(cd "$(dirname "$program")" && while [ ! -f CMakeCache.txt ] && [ "$PWD" != / ]; do cd ..; done; pwd)}"
export WINEPREFIX="${WINEPREFIX:-$build_dir/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
exec "$wine" "$program" "$@"
