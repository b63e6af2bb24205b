#!/usr/bin/env bash
# Builds the two Debian packages from a built build folder and checks them:
# lintian (-EvIL +pedantic) reports no error and no warning on either, the
# AppStream metainfo and the desktop entry validate, quorvane-cli depends on
# no Qt library and quorvane depends on quorvane-cli. Prints what lintian
# said. Exits 77 (CTest's "skipped") when lintian or appstreamcli is absent.
#
# Usage: scripts/check-packages.sh BUILD_DIR
set -euo pipefail
build="$(realpath "$1")"

for tool in lintian appstreamcli dpkg-deb cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-packages.sh: skipped: $tool is not installed (bash scripts/install-deps.sh package)"
    exit 77
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" ||
  { cat "$work/cpack.log"; exit 1; }
cli="$(echo "$work"/out/quorvane-cli_*.deb)"
gui="$(echo "$work"/out/quorvane_*.deb)"

failed=()
for deb in "$cli" "$gui"; do
  echo "== lintian -EvIL +pedantic $(basename "$deb")"
  # The run itself may fail for reasons of its own; the tags decide.
  lintian -EvIL +pedantic --tag-display-limit 0 "$deb" 2>&1 | tee "$work/lintian.log" || true
  if grep -qE '^[EW]: ' "$work/lintian.log"; then failed+=("lintian on $(basename "$deb")"); fi
done

depends_cli="$(dpkg-deb -f "$cli" Depends)"
depends_gui="$(dpkg-deb -f "$gui" Depends)"
echo "== quorvane-cli depends on: $depends_cli"
echo "== quorvane depends on: $depends_gui"
if grep -qi 'qt' <<<"$depends_cli"; then failed+=("quorvane-cli depends on Qt"); fi
if ! grep -q 'quorvane-cli (= ' <<<"$depends_gui"; then failed+=("quorvane does not depend on quorvane-cli"); fi

dpkg-deb -x "$gui" "$work/root"
echo "== appstreamcli validate-tree"
appstreamcli validate-tree --no-net --pedantic "$work/root" || failed+=("appstreamcli")
if command -v desktop-file-validate >/dev/null; then
  echo "== desktop-file-validate"
  desktop-file-validate "$work"/root/usr/share/applications/*.desktop || failed+=("desktop-file-validate")
fi

if [ ${#failed[@]} -gt 0 ]; then
  printf 'check-packages.sh: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "check-packages.sh: both packages pass"
