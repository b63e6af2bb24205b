#!/usr/bin/env bash
# Checks the Windows delivery of a build under Wine: the zip holds the
# expected files; the installer asks for no administrator rights, installs
# silently (into a folder given with /D, then into its default per-user
# folder), registers its uninstaller under HKCU and makes the Start-menu
# entry for the window; the installed batch command writes, on the installed
# examples, the same bytes as the build's own (and as the Linux build's, when
# build/release, build/cli or build/bench holds one); the silent uninstall
# leaves neither folder, entry nor key, nor the empty folder above it that the
# install made. README.txt is the Windows user's, with CR LF. Exits 77 (skipped) without Wine or
# without an installer.
#
# Usage: scripts/check-windows-installer.sh BUILD_DIR PACKAGE_NAME WINDOW(0|1)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
name=$2 window=$3
setup="$build_dir/$name-setup.exe"
zip_file="$build_dir/$name.zip"
wine_run="$source_dir/cmake/windows/wine-run.sh"

source "$source_dir/scripts/wine-env.sh"
if [ -z "$wine" ]; then
  echo "Skipped: no wine64 (bash scripts/install-deps.sh windows)"
  exit 77
fi
if [ ! -f "$setup" ]; then
  echo "Skipped: no installer $setup (makensis was missing when the build was configured)"
  exit 77
fi

use_build_prefix "$build_dir"
# No menu entries or file types of the Linux desktop for what Wine installs.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
scratch="$build_dir/windows-installer-test"
rm -rf "$scratch"
mkdir -p "$scratch"

fail() { echo "FAIL: $*" >&2; exit 1; }
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
install_location() {
  "$wine_run" reg query "$uninstall_key" /v InstallLocation 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *InstallLocation *REG_SZ *//p'
}
start_menu="$WINEPREFIX/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
shortcuts() { compgen -G "$start_menu/Quorvane.lnk" || true; }

# What a failed run may have left.
"$wine_run" reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
rm -f "$(shortcuts)"

expected=(LICENSE.txt README.txt examples/export.xml examples/kirn.dat examples/kirn.dis
          quorvane-cli.exe)
if [ "$window" = 1 ]; then expected+=(quorvane.exe); fi

# The zip: the files, and nothing else, in one folder named after the package.
diff <(printf "$name/%s\n" "${expected[@]}" | LC_ALL=C sort) \
     <(cmake -E tar tf "$zip_file" | grep -v '/$' | LC_ALL=C sort) ||
  fail "the zip does not hold the expected files"
readme=$(unzip -p "$zip_file" "$name/README.txt")
[[ $readme == *'HKEY_CURRENT_USER\Software\Quorvane\Quorvane'* && $readme == *$'\r'* ]] ||
  fail "README.txt is not the Windows user's, with CR LF line ends"

grep -aq 'requestedExecutionLevel level="asInvoker"' "$setup" ||
  fail "the installer's manifest asks for more than the user's rights"

# Installs silently (into folder $1 when given) and prints where it went, as
# the uninstall key says; checks the files, the entry and the key.
install() {
  local target=() location folder
  # /D must be the last argument and unquoted, but Wine quotes an argument
  # with spaces: the folder goes in pieces, which Wine joins with spaces.
  if [ $# -gt 0 ]; then read -ra target <<<"/D=$(windows_path "$1")"; fi
  "$wine_run" "$setup" /S "${target[@]}" >&2 || fail "the installer exited with $?"
  location=$(install_location)
  [ -n "$location" ] || fail "no uninstall key $uninstall_key"
  # C: is the prefix's drive_c, Z: the root.
  folder=${location:2}
  if [[ $location == [Cc]:* ]]; then folder="$WINEPREFIX/drive_c$folder"; fi
  folder=${folder//\\//}
  for file in "${expected[@]}" Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "no $file in $location"
  done
  if [ "$window" = 1 ]; then
    [ -n "$(shortcuts)" ] || fail "no Start-menu entry"
  fi
  echo "$folder"
}

# Uninstalls silently from folder $1 and waits for the uninstaller, which
# runs from a copy of itself, to remove the folder, the entry and the key.
uninstall() {
  "$wine_run" "$(windows_path "$1")\\Uninstall.exe" /S || fail "the uninstaller exited with $?"
  for _ in $(seq 60); do
    if [ ! -e "$1" ] && [ -z "$(shortcuts)" ] && [ -z "$(install_location)" ]; then return; fi
    sleep 0.5
  done
  [ ! -e "$1" ] || fail "the uninstall left $1: $(ls -A "$1")"
  [ -z "$(shortcuts)" ] || fail "the uninstall left the Start-menu entry $(shortcuts)"
  fail "the uninstall left the key $uninstall_key"
}

# Runs a batch command (the words after the two folders) on the examples in
# folder $1, writing the new files and the report into folder $2.
run_example() {
  local examples=$1 out=$2
  shift 2
  mkdir -p "$out"
  "$@" "$examples/export.xml" "$examples/kirn.dat" "$out/kirn.dat" "$examples/kirn.dis" \
    "$out/kirn.dis" >"$out/report.txt"
}

start=$(date +%s.%N)
folder=$(install "$scratch/Program Files/Quorvane")
[ "$folder" = "$scratch/Program Files/Quorvane" ] ||
  fail "installed into $folder, not the /D folder"

run_example "$source_dir/examples" "$scratch/built" \
  "$wine_run" "$build_dir/src/cli/quorvane-cli.exe"
run_example "$folder/examples" "$scratch/installed" "$wine_run" "$folder/quorvane-cli.exe"
diff -r "$scratch/built" "$scratch/installed" ||
  fail "the installed batch command writes other bytes"
for preset in release cli bench; do
  linux_cli="$source_dir/build/$preset/src/cli/quorvane-cli"
  if [ -x "$linux_cli" ]; then
    run_example "$source_dir/examples" "$scratch/linux" "$linux_cli"
    # The reports differ in their line ends alone: LF after every line on Linux.
    diff -r -x report.txt "$scratch/linux" "$scratch/installed" ||
      fail "the Linux build ($linux_cli) writes other bytes"
    tr -d '\r' < "$scratch/installed/report.txt" | sed '$a\' | cmp - "$scratch/linux/report.txt" ||
      fail "the Linux build ($linux_cli) reports otherwise"
    echo "Same bytes as $linux_cli"
    break
  fi
done

uninstall "$folder"
[ ! -e "$scratch/Program Files" ] || fail "the uninstall left the folder the install made above its own"

# The default folder is the user's own.
folder=$(install)
[[ $folder == */AppData/Local/Programs/Quorvane ]] || fail "installed by default into $folder"
uninstall "$folder"

rm -rf "$scratch"
echo "$start $(date +%s.%N)" |
  awk '{printf "Installed, ran and uninstalled twice in %.1f s\n", $2 - $1}'
