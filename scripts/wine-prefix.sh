#!/usr/bin/env bash
# Makes the Wine prefix of a Windows build folder (BUILD_DIR/wine-prefix) once,
# before tests start programs in it side by side, and keeps one Wine server
# running for a while so that each program starts quickly.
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
# The server stays 120 s after its last program ends. One already running
# (exit status 2) is left as it is.
"$server" -p120 || [ $? -eq 2 ]
# The first program of a server session starts Wine's own services, which
# keep that program's output open for the server's life: started here, they
# hold nothing a test runner waits on.
"$wine" cmd /c exit < /dev/null > /dev/null 2>&1 || true
