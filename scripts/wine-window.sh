# Sourced by the scripts that run the Windows window under Wine on a virtual
# X display. Sets `wine` and `wine_server` (empty when Wine is missing).

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || true)
wine_server=""
if [ -n "$wine" ]; then
  wine_server=$(dirname "$wine")/wineserver
  [ -x "$wine_server" ] || wine_server=$(command -v wineserver || true)
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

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
