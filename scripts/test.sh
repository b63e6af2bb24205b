#!/usr/bin/env bash
# Installs what the build needs, builds everything, and runs the whole test
# suite (the window's tests run on Qt's offscreen platform).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
ctest --preset release -j "$(nproc)"
