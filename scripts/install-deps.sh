#!/usr/bin/env bash
# Installs the Debian packages a script needs, skipping those already
# installed; uses sudo when not run as root.
#
# Usage: scripts/install-deps.sh [GROUP | PACKAGE]...
#   example  compiler, CMake, Ninja and expat: enough for the batch command
#   test     example, plus GoogleTest, GoogleMock, Qt 6, and Xvfb and xdotool
#            (the window's tests; one drives it on a virtual display)
#   bench    test, plus Google Benchmark
#   package  lintian, appstreamcli and dpkg-dev, to check the Debian packages
# Any other argument is a Debian package name, installed too (e.g. imagemagick for
# the screenshot script). Without a group, test and bench are installed.
set -euo pipefail

example=(cmake ninja-build g++ libexpat1-dev)
test=("${example[@]}" pkg-config libgtest-dev libgmock-dev qt6-base-dev xvfb xauth xdotool)
bench=("${test[@]}" libbenchmark-dev)
package=(lintian appstream dpkg-dev desktop-file-utils)

packages=()
grouped=no
for argument in "$@"; do
  case "$argument" in
    example) packages+=("${example[@]}"); grouped=yes ;;
    test) packages+=("${test[@]}"); grouped=yes ;;
    bench) packages+=("${bench[@]}"); grouped=yes ;;
    package) packages+=("${package[@]}"); grouped=yes ;;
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

if [ ${#missing[@]} -eq 0 ]; then
  echo "All needed packages are installed."
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
