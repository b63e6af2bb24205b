#!/usr/bin/env bash
# Builds the Windows programs and their tests with the mingw-w64 cross
# compiler (expat and GoogleTest from Debian's sources), and from the programs
# the zip and the installer (build/windows/quorvane-VERSION-win64.zip and
# -setup.exe); then runs the tests under Wine with a Wine prefix of the
# build's own, among them a silent install, run and uninstall of the
# installer (windows_installer).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh windows
bash scripts/build-windows-deps.sh
cmake --preset windows
bash scripts/wine-prefix.sh build/windows
cmake --build --preset windows
ctest --preset windows -j "$(nproc)"
ls build/windows/quorvane-*-win64*
