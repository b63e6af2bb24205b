#!/usr/bin/env bash
# Writes a case for driving a window: DIR/export.xml with N control points,
# and DIR/kirn.dat and DIR/kirn.dis whose CP and WP records hold most of
# them, miss some, hold some the export no longer has, with other lines among
# them. The same N always gives the same bytes. Identifiers have at most six
# digits, so N is at most 980,000.
# Usage: scripts/make-window-case.sh N DIR
set -euo pipefail
if [ "$1" -gt 980000 ]; then
  echo "make-window-case: at most 980,000 control points" >&2
  exit 2
fi
awk -v n="$1" -v dir="$2" 'BEGIN {
  xml = dir "/export.xml"; dat = dir "/kirn.dat"; dis = dir "/kirn.dis"
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Watershed>" > xml
  print "T1 Large model\r" > dat
  print "T1 Large distribution\r" > dis
  for (i = 1; i <= n + n / 50; i++) {
    if (i <= n) printf "  <ControlPoint ControlPointID=\"%d\" NextDownCP=\"%d\" DrainageArea=\"%.2f\" CurveNumber=\"74\" MeanPrecip=\"31.2\" Multiplier=\"1\"/>\n", i, i + 1, i % 97 + 0.5 > xml
    if (i % 5 != 0) printf "CP%6d%8d    0.75   0.125       A       2       0     1.0    1.00      R1\r\n", i, i + 1 > dat
    if (i % 7 != 0) printf "WP%6d    12.0    74.0    31.0    1.00\r\n", i > dis
    if (i % 1000 == 0) { print "KK Note " i "\r" > dat; print "KK Note " i "\r" > dis }
  }
  print "</Watershed>" > xml
  print "ED\r" > dat
}'
