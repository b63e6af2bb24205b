#!/usr/bin/env bash
# Builds the Debian packages from a copy of the source tree
# (`dpkg-buildpackage -us -uc -b` with DEB_BUILD_OPTIONS=nocheck: the test
# suite has its own run) and checks them: lintian -EvIL +pedantic reports no
# error and no warning; quorvane-cli depends on no Qt library and is
# Multi-Arch: foreign; quorvane only recommends quorvane-cli; both have debug
# symbol packages; unpacked into a temporary root, the autopkgtest
# (debian/tests/examples) passes against it, the bash completion parses, and
# the AppStream metainfo and the desktop entry validate. Prints what lintian
# said and how long it took. Exits 77 (CTest's "skipped") when a tool or a
# build dependency is missing.
#
# With --twice it builds a second time from a copy at another path and
# compares the two builds' packages byte for byte (reproducibility), naming
# the files that differ.
#
# Usage: scripts/check-packages.sh [--twice] SOURCE_DIR
set -euo pipefail
twice=no
if [ "${1:-}" = --twice ]; then twice=yes; shift; fi
source_dir="$(realpath "$1")"
started=$SECONDS

skip() {
  echo "check-packages.sh: skipped: $* (bash scripts/install-deps.sh package)"
  exit 77
}
for tool in dpkg-buildpackage dh dh_bash-completion lintian appstreamcli desktop-file-validate; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
if ! missing="$(cd "$source_dir" && dpkg-checkbuilddeps -P nocheck 2>&1)"; then
  skip "build dependencies are missing: ${missing##*: }"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# copy_source DEST: the files git knows (tracked or new, not ignored), or
# without git everything but the build folders.
copy_source() {
  mkdir -p "$1"
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" &&
       git ls-files -z --cached --others --exclude-standard |
       while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
       tar --null -T - -cf -) | tar -xf - -C "$1"
  else
    tar -C "$source_dir" --exclude=./build --exclude='./obj-*' --exclude=./.git -cf - . |
      tar -xf - -C "$1"
  fi
}

# build DIR: the binary packages, in DIR.
build() {
  copy_source "$1/quorvane"
  if ! (cd "$1/quorvane" &&
        DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" DEB_BUILD_PROFILES=nocheck \
          dpkg-buildpackage -us -uc -b) >"$1/build.log" 2>&1; then
    tail -n 60 "$1/build.log"
    echo "check-packages.sh: dpkg-buildpackage failed" >&2
    exit 1
  fi
}

build "$work/a"
echo "== built in $((SECONDS - started)) s:"
(cd "$work/a" && ls -- *.deb)
failed=()
debs=("$work"/a/*.deb)
for package in quorvane-cli quorvane quorvane-cli-dbgsym quorvane-dbgsym; do
  [ -f "$(echo "$work"/a/"${package}"_*.deb)" ] || failed+=("no package $package")
done
cli="$(echo "$work"/a/quorvane-cli_*.deb)"
gui="$(echo "$work"/a/quorvane_*.deb)"

echo "== lintian -EvIL +pedantic"
# The run itself may fail for reasons of its own; the tags decide.
lintian -EvIL +pedantic --tag-display-limit 0 "$work"/a/*.changes 2>&1 | tee "$work/lintian.log" || true
if grep -qE '^[EW]: ' "$work/lintian.log"; then failed+=("lintian"); fi

field() { dpkg-deb -f "$1" "$2"; }
echo "== quorvane-cli: Depends: $(field "$cli" Depends); Multi-Arch: $(field "$cli" Multi-Arch)"
echo "== quorvane: Depends: $(field "$gui" Depends); Recommends: $(field "$gui" Recommends)"
if grep -qi 'qt' <<<"$(field "$cli" Depends)"; then failed+=("quorvane-cli depends on Qt"); fi
[ "$(field "$cli" Multi-Arch)" = foreign ] || failed+=("quorvane-cli is not Multi-Arch: foreign")
if grep -q 'quorvane-cli' <<<"$(field "$gui" Depends)"; then failed+=("quorvane depends on quorvane-cli"); fi
grep -q 'quorvane-cli' <<<"$(field "$gui" Recommends)" || failed+=("quorvane does not recommend quorvane-cli")

root="$work/root"
for deb in "$cli" "$gui"; do dpkg-deb -x "$deb" "$root"; done
echo "== autopkgtest examples against the unpacked packages"
QUORVANE_TEST_ROOT="$root" sh "$work/a/quorvane/debian/tests/examples" || failed+=("autopkgtest examples")
completion="$root/usr/share/bash-completion/completions/quorvane-cli"
if [ -f "$completion" ]; then bash -n "$completion" || failed+=("bash completion"); else
  failed+=("no bash completion"); fi
echo "== appstreamcli validate-tree"
appstreamcli validate-tree --no-net --pedantic "$root" || failed+=("appstreamcli")
echo "== desktop-file-validate"
desktop-file-validate "$root"/usr/share/applications/*.desktop || failed+=("desktop-file-validate")

if [ "$twice" = yes ]; then
  # Another build path: Debian's flags map it away (which they do only for a
  # path without spaces).
  build "$work/again"
  echo "== comparing with a second build"
  for deb in "${debs[@]}"; do
    name="$(basename "$deb")"
    if ! cmp "$deb" "$work/again/$name"; then
      failed+=("$name differs")
      for build_dir in a again; do
        mkdir -p "$work/unpacked/$build_dir/$name"
        dpkg-deb -R "$work/$build_dir/$name" "$work/unpacked/$build_dir/$name"
      done
      diff -r --brief "$work/unpacked/a/$name" "$work/unpacked/again/$name" || true
    fi
  done
fi

echo "== check took $((SECONDS - started)) s"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'check-packages.sh: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "check-packages.sh: the packages pass"
