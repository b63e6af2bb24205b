#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, skipping those
# already installed. Uses sudo when not run as root. Extra package names given
# as arguments are installed too (e.g. xvfb for the screenshot script).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libexpat1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All build dependencies are installed."
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
