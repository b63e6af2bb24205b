#!/usr/bin/env bash
# Installs what the build needs, builds the debug preset (address and
# undefined-behaviour sanitizers; undefined behaviour is fatal) and runs the
# whole test suite on it, the fuzz corpus replays included.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset debug
cmake --build --preset debug
# Leaks fail a test; halt_on_error keeps a sanitizer report from scrolling by.
ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:${ASAN_OPTIONS:-}" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
  ctest --preset debug -j "$(nproc)"
