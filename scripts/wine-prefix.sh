#!/usr/bin/env bash
# Makes the Wine prefix of a Windows build folder (BUILD_DIR/wine-prefix) once,
# before tests start programs in it side by side, and starts its Wine server
# (see cmake/windows/wine-run.sh).
# Usage: scripts/wine-prefix.sh BUILD_DIR
set -euo pipefail
build_dir=$(cd "$1" && pwd)
export WINEPREFIX="$build_dir/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  "$wine" wineboot --init > /dev/null 2>&1
  "$server" -w
fi
# Starts the prefix's Wine server and Wine's services ahead of the tests.
QUORVANE_WINE_BUILD_DIR="$build_dir" "$(dirname "$0")/../cmake/windows/wine-run.sh" cmd /c exit
