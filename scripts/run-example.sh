#!/usr/bin/env bash
# Installs what the batch command needs (compiler, CMake, Ninja, libxml2,
# dtl's headers), builds the batch command alone (the `cli` preset: no
# tests, no Qt) and runs it on the bundled example files. The new files go to
# the folder given as the first argument (default: build/example-output); the
# inputs are never changed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh example
cmake --workflow --preset cli

out="${1:-build/example-output}"
mkdir -p "$out"
build/cli/src/cli/quorvane-cli \
  examples/export.xml examples/kirn.dat "$out/kirn.dat" examples/kirn.dis "$out/kirn.dis"
printf '\nNew files: %s/kirn.dat and %s/kirn.dis\n' "$out" "$out"
