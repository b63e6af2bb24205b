#!/usr/bin/env bash
# Makes the Windows delivery from cross-built programs: a folder
# quorvane-VERSION-win64 (the programs, stripped; the Windows user's
# README.txt, from packaging/windows, and LICENSE.txt with CR LF line ends;
# the examples), the zip of that folder, and, when
# MAKENSIS is given, the installer made from it by packaging/windows/quorvane.nsi
# (with the window's icon, src/ui/win32/quorvane.ico, when there is one).
# The build's target `windows_packages` runs it; outputs go to OUT_DIR.
#
# Usage: scripts/package-windows.sh OUT_DIR VERSION DATE STRIP MAKENSIS PROGRAM.exe...
#   DATE: the release's, as `date -d` reads it; MAKENSIS may be empty: then
#   no installer.
set -euo pipefail
out_dir=$(mkdir -p "$1" && cd "$1" && pwd) version=$2 release_date=$3 strip=$4 makensis=$5
shift 5
source_dir=$(cd "$(dirname "$0")/.." && pwd)
name="quorvane-$version-win64"
stage="$out_dir/package/$name"
# Files, the programs' headers and the installer carry the release's date, so
# that the same build makes the same zip and installer.
SOURCE_DATE_EPOCH=$(date -d "$release_date" +%s)
export SOURCE_DATE_EPOCH

rm -rf "$stage"
mkdir -p "$stage/examples"
for program in "$@"; do
  "$strip" -o "$stage/$(basename "$program")" "$program"
done
sed 's/\r*$/\r/' "$source_dir/packaging/windows/README.txt" >"$stage/README.txt"
sed 's/\r*$/\r/' "$source_dir/LICENSE" >"$stage/LICENSE.txt"
cp "$source_dir/examples/export.xml" "$source_dir/examples/kirn.dat" \
  "$source_dir/examples/kirn.dis" "$stage/examples/"
find "$stage" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +

zip_file="$out_dir/$name.zip"
rm -f "$zip_file"
(cd "$out_dir/package" && find "$name" | LC_ALL=C sort | TZ=UTC zip -X -q -9 "$zip_file" -@)
echo "Made $zip_file"

if [ -n "$makensis" ]; then
  setup="$out_dir/$name-setup.exe"
  window=()
  if [ -f "$stage/quorvane.exe" ]; then window=(-DWINDOW); fi
  icon="$source_dir/src/ui/win32/quorvane.ico"
  if [ -f "$icon" ]; then window+=(-DICON="$icon"); fi
  # -V2: warnings and errors only; -WX: a warning fails the build.
  "$makensis" -V2 -WX -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" "${window[@]}" \
    "$source_dir/packaging/windows/quorvane.nsi"
  echo "Made $setup"
fi
