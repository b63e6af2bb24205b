#!/usr/bin/env bash
# Installs what the build and the package checks need, builds everything
# (warnings are errors in this preset), and runs the whole test suite: the
# window's tests run on Qt's offscreen platform, and the package tests build
# both Debian packages and check them with lintian and appstreamcli.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test package
cmake --preset release
cmake --build --preset release
ctest --preset release -j "$(nproc)"
