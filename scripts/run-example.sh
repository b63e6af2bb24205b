#!/usr/bin/env bash
# Installs what the build needs, builds, and runs the batch command on the
# bundled example files. The new files go to the folder given as the first
# argument (default: build/example-output); the inputs are never changed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release

out="${1:-build/example-output}"
mkdir -p "$out"
build/release/src/cli/quorvane-cli \
  examples/export.xml examples/kirn.dat "$out/kirn.dat" examples/kirn.dis "$out/kirn.dis"
printf '\n\nNew files: %s/kirn.dat and %s/kirn.dis\n' "$out" "$out"
