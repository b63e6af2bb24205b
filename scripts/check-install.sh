#!/usr/bin/env bash
# Installs a built build folder into temporary prefixes (one with a space in
# its path) and checks the result: the desktop entry runs the installed
# window by its absolute path, the manual pages, the README, the licence
# and the examples are there, and removing the files listed in the install
# manifests leaves nothing behind. Installs component by component, so the build folder's
# install_manifest.txt (from a real install) is left alone.
#
# Usage: scripts/check-install.sh BUILD_DIR
set -euo pipefail
build="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "check-install.sh: $*" >&2; exit 1; }

for prefix in "$work/prefix" "$work/with space/.local"; do
  echo "== installing into $prefix"
  for component in cli gui; do
    cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
  done

  entry="$prefix/share/applications/quorvane.desktop"
  [ -f "$entry" ] || fail "no desktop entry at $entry"
  exec_line="$(grep '^Exec=' "$entry")"
  echo "$exec_line"
  case "$prefix" in
    *' '*) expected="Exec=\"$prefix/bin/quorvane\"" ;;
    *) expected="Exec=$prefix/bin/quorvane" ;;
  esac
  [ "$exec_line" = "$expected" ] || fail "expected $expected"
  [ -x "$prefix/bin/quorvane" ] || fail "the window is not at $prefix/bin/quorvane"
  if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi

  for file in bin/quorvane-cli share/man/man1/quorvane.1 share/man/man1/quorvane-cli.1 \
      share/doc/quorvane-cli/README.md share/doc/quorvane-cli/LICENSE \
      share/doc/quorvane-cli/examples/export.xml share/doc/quorvane/LICENSE \
      share/metainfo/org.quorvane.quorvane.metainfo.xml; do
    [ -s "$prefix/$file" ] || fail "missing $prefix/$file"
  done
  for page in quorvane quorvane-cli; do
    grep -q "^\.SH NAME" "$prefix/share/man/man1/$page.1" || fail "$page.1 is no manual page"
  done
  if command -v man >/dev/null; then
    MANPATH="$prefix/share/man" man -P cat quorvane-cli 2>/dev/null | grep -q -- '--utf8' ||
      fail "man does not find quorvane-cli under $prefix"
  fi

  # The README's way to uninstall.
  for component in cli gui; do xargs -d '\n' rm -f < "$build/install_manifest_$component.txt"; done
  left="$(find "$prefix" -type f)"
  [ -z "$left" ] || fail "left after removing the manifest's files: $left"
done
echo "check-install.sh: both installs are complete and removable"
