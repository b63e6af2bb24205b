# shellcheck shell=bash
# Sourced by everything that runs the Windows programs under Wine. Sets
# `wine` and `wine_server` (empty when Wine is missing) and Wine's settings
# for these programs, unless the caller set them: no debug output, and no
# offer to install Mono or Gecko, which nothing here needs.

wine_env_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || true)
wine_server=""
if [ -n "$wine" ]; then
  wine_server=$(dirname "$wine")/wineserver
  [ -x "$wine_server" ] || wine_server=$(command -v wineserver || true)
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# Uses the build folder $1's own Wine prefix, so that nothing reads or
# changes the user's ~/.wine.
use_build_prefix() { export WINEPREFIX="$1/wine-prefix"; }

# Makes the build folder $1's prefix once, before tests start programs in it
# side by side, and starts its Wine server and Wine's services (see
# cmake/windows/wine-run.sh).
make_build_prefix() {
  local build_dir
  build_dir=$(cd "$1" && pwd)
  use_build_prefix "$build_dir"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX"
    "$wine" wineboot --init > /dev/null 2>&1
    "$wine_server" -w
  fi
  QUORVANE_WINE_BUILD_DIR="$build_dir" \
    "$wine_env_dir/../cmake/windows/wine-run.sh" cmd /c exit
}

# Makes the Wine prefix $2 for a first start of the window: a copy of the
# build folder $1's prefix (its files shared through hard links, its registry
# copied, since the server rewrites it) without the window's saved settings,
# or a new prefix where that cannot be. Sets WINEPREFIX to it. Its server,
# once started, belongs to the display it was started on: start it there.
make_window_prefix() {
  local build_dir="$1" hive
  export WINEPREFIX="$2"
  if [ -f "$build_dir/wine-prefix/system.reg" ] &&
     cp -al "$build_dir/wine-prefix" "$WINEPREFIX" 2>/dev/null; then
    rm -f "$WINEPREFIX/wineserver"
    for hive in system.reg userdef.reg; do
      cp --remove-destination "$build_dir/wine-prefix/$hive" "$WINEPREFIX/$hive"
    done
    rm -f "$WINEPREFIX/user.reg"
    awk '/^\[Software\\\\Quorvane/ { skip = 1; next } /^\[/ { skip = 0 } !skip' \
      "$build_dir/wine-prefix/user.reg" > "$WINEPREFIX/user.reg"
  else
    rm -rf "$WINEPREFIX"
    "$wine" wineboot --init > /dev/null 2>&1
    "$wine_server" -w
  fi
}

# The Windows form of the Linux path $1, through Wine's drive Z:.
windows_path() { local path="$1"; echo "Z:${path//\//\\}"; }
