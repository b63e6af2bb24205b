#!/usr/bin/env bash
# Installs the Debian packages a script needs, skipping those already
# installed; uses sudo when not run as root.
#
# Usage: scripts/install-deps.sh [GROUP | PACKAGE]...
#   example  compiler, CMake, Ninja, libxml2, and dtl's headers:
#            enough for the batch command
#   test     example, plus GoogleTest, GoogleMock, Qt 6, and Xvfb and xdotool
#            (the window's tests; one drives it on a virtual display)
#   bench    test, plus Google Benchmark, and expat and libxml2 for the scale
#            benchmark's two parsing floors
#   package  what building the Debian packages needs (debhelper, bash-completion
#            for its completion helper, the build dependencies) and lintian,
#            appstreamcli and desktop-file-validate, to check them
#   windows  the mingw-w64 cross compiler, dtl's headers, Wine, NSIS, zip, Xvfb
#            and xdotool, and Debian's source entries (for libxml2's source
#            package), to build, package and test the Windows programs
# Any other argument is a Debian package name, installed too (e.g. imagemagick for
# the screenshot script). Without a group, test and bench are installed.
set -euo pipefail

example=(cmake ninja-build g++ libxml2-dev libdtl-dev)
test=("${example[@]}" pkg-config libgtest-dev libgmock-dev qt6-base-dev xvfb xauth xdotool)
bench=("${test[@]}" libbenchmark-dev libexpat1-dev libxml2-dev)
package=(build-essential dpkg-dev debhelper bash-completion cmake libxml2-dev libdtl-dev
         qt6-base-dev libgtest-dev libgmock-dev lintian appstream desktop-file-utils)
windows=(cmake ninja-build g++-mingw-w64-x86-64-posix libgtest-dev libdtl-dev wine64 nsis
         zip dpkg-dev xvfb xauth xdotool imagemagick)

packages=()
grouped=no
wants_sources=no
for argument in "$@"; do
  case "$argument" in
    example) packages+=("${example[@]}"); grouped=yes ;;
    test) packages+=("${test[@]}"); grouped=yes ;;
    bench) packages+=("${bench[@]}"); grouped=yes ;;
    package) packages+=("${package[@]}"); grouped=yes ;;
    windows) packages+=("${windows[@]}"); grouped=yes; wants_sources=yes ;;
    *) packages+=("$argument") ;;
  esac
done
if [ "$grouped" = no ]; then packages+=("${bench[@]}"); fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
# Once each, in the order first asked for.
mapfile -t missing < <(printf '%s\n' ${missing[@]+"${missing[@]}"} | awk 'NF && !seen[$0]++')

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

# Source entries beside the binary ones, so that `apt-get source` finds
# Debian's source packages: a copy of each deb822 file with deb-src types.
sources_added=no
if [ "$wants_sources" = yes ]; then
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    case "$list" in *-quorvane-src.sources) continue ;; esac
    copy="${list%.sources}-quorvane-src.sources"
    if [ ! -f "$copy" ] && grep -q '^Types: .*\bdeb\b' "$list" && ! grep -q '^Types: .*deb-src' "$list"; then
      sed 's/^Types: .*/Types: deb-src/' "$list" | "${sudo[@]}" tee "$copy" > /dev/null
      sources_added=yes
    fi
  done
  # One-line lists, as older machines have them.
  legacy=/etc/apt/sources.list.d/quorvane-src.list
  if [ -f /etc/apt/sources.list ] && [ ! -f "$legacy" ] && grep -q '^deb ' /etc/apt/sources.list &&
     ! grep -q '^deb-src ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${sudo[@]}" tee "$legacy" > /dev/null
    sources_added=yes
  fi
fi

if [ ${#missing[@]} -eq 0 ] && [ "$sources_added" = no ]; then
  echo "All needed packages are installed."
  exit 0
fi

echo "Installing: ${missing[*]-nothing; reading the source entries}"
"${sudo[@]}" apt-get update
[ ${#missing[@]} -eq 0 ] && exit 0
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
