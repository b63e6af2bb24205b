#!/usr/bin/env bash
# Makes the Windows window's icons from the Linux window's pictures, with
# ImageMagick, into src/ui/win32/ (the results are kept in the repository, so
# that a build needs no ImageMagick):
#   quorvane.ico  the program's icon, from src/ui/quorvane-256.png
#   folder.ico    the open folder on the browse buttons, drawn here at each
#                 size a button needs from 100% to 300% display scaling
set -euo pipefail
cd "$(dirname "$0")/../src/ui"
out=win32
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert quorvane-256.png -define icon:auto-resize=256,64,48,32,24,16 "$out/quorvane.ico"

# An open folder on a 16-unit grid, scaled to each size: the back of the
# folder with its tab, then the open front leaning forward.
sizes=(16 20 24 32 40 48)
for size in "${sizes[@]}"; do
  s=$(awk -v n="$size" 'BEGIN { printf "%.4f", n / 16 }')
  p() {  # scales "x,y x,y ..." by $s
    local out=""
    for point in "$@"; do
      out+=$(awk -v p="$point" -v s="$s" 'BEGIN { split(p, a, ","); printf "%.2f,%.2f ", a[1] * s, a[2] * s }')
    done
    echo "$out"
  }
  stroke=$(awk -v s="$s" 'BEGIN { printf "%.2f", s }')
  convert -size "${size}x${size}" xc:none -strokewidth "$stroke" -stroke '#8a6a10' \
    -fill '#e8c050' -draw "polygon $(p 1.5,2.5 6,2.5 7.5,4 13.5,4 13.5,13.5 1.5,13.5)" \
    -fill '#fbe08a' -draw "polygon $(p 1.5,13.5 4,7 15.5,7 13.5,13.5)" \
    "PNG32:$work/folder-$size.png"
done
convert $(for size in "${sizes[@]}"; do echo "$work/folder-$size.png"; done) "$out/folder.ico"
echo "Wrote $out/quorvane.ico and $out/folder.ico"
